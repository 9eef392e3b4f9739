#pragma once

#include "engine/PlayerList.h"
#include "framework/AudioNode.h"
#include "framework/InternalPlugin.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class SamplePlayer;

/** The looper processor: the product that the host loads. It owns the loop players, runs each
    of them on a copy of the input, sums them through the "loops" strip beside the live input's
    "thru" strip, and turns its 19 host parameters into commands on the focused player.

    Threads: construction, commands, focus and editors on the message thread (commands that
    arrive on another thread are carried over to it); block processing on the audio thread;
    scenes on the load-save thread or the host's state thread. */
class AP_Layout;

class VarnockProcessor : public InternalPlugin
{
public:
    /** Parameter positions, as the host sees them. */
    enum ParamIndex : int
    {
        recNewLoopParam = 0,
        stackNewLoopParam,
        addNewLoopParam,
        recCurrentLoopParam,
        playCurrentLoopParam,
        stopCurrentLoopParam,
        stackCurrentLoopParam,
        clearCurrentLoopParam,
        playSpeedParam,
        tempoParam,
        pitchParam,
        resyncParam,
        syncLoopParam,
        masterSyncParam,
        stackDecayParam,
        thruParam,
        loopsParam,
        nextLoopParam,
        previousLoopParam,
        numLooperParams
    };

    /** A scene holds at most this many players. */
    static constexpr int maxScenePlayers = 100;

    /** Builds the looper with stereo "In" and "Out", one looping player and its parameters.
        Message thread (or a host thread holding the message-manager lock). */
    VarnockProcessor();
    ~VarnockProcessor() override;

    /** "Varnock". */
    const juce::String getName() const override;
    /** Hands the host's play head to every player; a null one is passed on but not kept. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Sizes the work buffers and prepares every player. Host thread, not while processing. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Thru strip plus the players summed through the loops strip. Audio thread. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The live input is heard through "Thru" alone, also while the looper loads or fades in. */
    float bypassInputGain (int channel) const noexcept override;
    /** While the looper itself loads, the takes its players record go on with the clock. Audio thread. */
    void processWhileLoading (juce::AudioBuffer<float>& buffer) noexcept override;
    /** The looper's own editor component; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The looper's component in the editor frame, with the palette tinted for the looper
        unless the user's own colours were stored; the first editor of the process also sends
        the usage record. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    /** The looper's own palette seed: a dim, half-saturated dark blue. */
    static juce::Colour productSeed() { return juce::Colours::darkblue.withBrightness (0.25f).withMultipliedSaturation (0.5f); }
    /** The usage record: who, which product and version, on which system, host and locale. */
    juce::URL makeUsageRecord() const;
    /** Hands the looper editor's header-row controls (children with the component ids "in",
        "inMeter", "out", "outMeter" and "headerDisplay", in that order) to the frame header.
        Message thread. */
    static void addLooperHeaderItems (AP_Layout& header, juce::Component* looperEditor);

    /** The press buttons ("Rec New Loop", "Next Loop" and the others acting on a step up from
        0): a host's queue for one of them may hold a whole press inside a block, and each of
        its points acts at its own sample. Audio thread. */
    bool wantsEveryPoint (const juce::AudioProcessorParameter& parameter) noexcept override;
    /** Turns a change of one of the looper's parameters into a command. Any thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    /** Takes a current-loop parameter's new value (a learned controller's when `learned`) to
        set on the message thread, after the commands queued before it; false, for the caller
        to set it now, unless a queued command may move the focus first. Any thread. */
    bool deferCurrentLoopValue (int parameterIndex, float value, bool learned) noexcept;
    /** Follows the focus: the current-loop parameters move to the focused player. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** A host's restore: what the host set before it and still waits for the message thread
        is superseded by it. Any thread the host calls from; from another thread than the
        message thread, it waits for the message thread's turn to bring the values in. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Writes every player's scene and MIDI settings under "Varnock". */
    void saveScene (juce::ValueTree scene) override;
    /** Restores players and their settings from "Varnock". Load-save thread. */
    void loadScene (juce::ValueTree scene) override;

    /** Appends a looping, armed player holding one silent bar, and focuses it. Message thread. */
    SamplePlayer* addNewLoop();
    /** The position of the player whose chain has the focus, or -1. */
    int getFocusedPlayerIndex() const;

    PlayerList players;
    AudioNode thruNode { "" };
    AudioNode loopsNode { "" };

    /** The looper's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE looperType = 30;

private:
    /** Brings the restored values in on the message thread, after what it heard before, and
        waits for the loops' answers to them. Any thread the host restores on. */
    void restoreHostValues (juce::ValueTree restored) override;
    void buildParameters();
    /** A command that acts on a press, a step up from 0, not on the value it is left at. */
    static bool isPressButton (const MidiParam* p) noexcept;
    /** Runs a command now; the caller is on the message thread. */
    void runCommand (int parameterIndex, float value);
    /** Makes a player one that the looper drives: listened to, looping, armed to record. */
    void adoptPlayer (SamplePlayer& player, int index);
    /** A new player at the end, prepared at the shared rate and block size and adopted. */
    SamplePlayer* appendPlayer();
    void removePlayer (int index);
    /** The looper's "Stack Decay" as the gain a stacking pass keeps: 0 at its bottom, -100 dB and below. */
    float getStackDecayGain() const;
    /** Sets the player's own "Stack Decay" to the looper's. Message thread, or the load-save thread as it restores players. */
    void handStackDecay (SamplePlayer& player);
    /** Restores player i from its scene node, making it when it is one more; false when the
        scene has no player i. */
    bool loadPlayer (juce::ValueTree root, int i, juce::Thread* worker);
    /** Takes `count` players from `first` on out, the last first, and deletes each once no
        block runs it. False, leaving them in place, when a worker thread was asked to stop
        before it could lock the message thread. */
    bool dropPlayers (int first, int count);
    /** The current-loop parameters and commandTarget follow the focus. Message thread. */
    void repointCurrentLoopParameters();
    void focusPlayer (int index);
    /** Focuses the first loop when none has the focus. Message thread. */
    void focusFirstLoopIfNone();
    /** A load that cannot lock the message thread asks it for the focus. Load-save thread. */
    void leaveFocusToMessageThread();

    // Commands set on a thread other than the message thread: the host's audio thread, or a
    // learned controller inside the block. "Rec New Loop" starts or closes its take on that
    // thread at once, in the spare player it keeps ready; every command is then handed to the
    // message thread in the order it came, where players are made and deleted, the focus
    // moves and the current-loop commands act on the loop focused at their turn.
    class CommandCarrier : public DeferredNotifier::Client
    {
    public:
        explicit CommandCarrier (VarnockProcessor& p) : processor (p) {}
        ~CommandCarrier() override { stopDeferredWork(); }
        /** A parameter's new value, at sample `offset` of the coming block. Any thread but the message thread. */
        void post (int parameterIndex, float value, int offset) noexcept;
        void handleDeferredWork() override;
        /** Commands queued that may move the focus before they run. Any thread. */
        bool focusMayMove() const noexcept { return focusMoves.load() > 0; }
        /** A host's restore: every entry queued so far that the host or a learned controller
            set is left undone, and a take started for one is let go. Any thread. */
        void supersedeQueued() noexcept { ++restores; }

        enum class Kind
        {
            run,           // runs as a command on the message thread
            takeClosed,    // a take's close was asked on the audio thread: the views follow
            spareTaken,    // a take started in the spare: it joins the list and takes the focus
            hostValue,     // a current-loop value a host set behind a focus move
            learnedValue   // the same from a learned controller
        };
        struct Entry
        {
            int index = 0;
            float value = 0.0f;
            Kind kind = Kind::run;
            /** The host's restores before it was queued: one since means it is superseded. */
            juce::uint32 restoresBefore = 0;
        };
        /** Queues an entry for the message thread. Posting threads, holding the post lock. */
        void push (Entry entry) noexcept;
        /** Queues an entry from a thread that does not hold the post lock. */
        void pushLocked (Entry entry) noexcept;

    private:
        static constexpr int capacity = 256;
        static bool movesFocus (int parameterIndex) noexcept;

        VarnockProcessor& processor;
        juce::SpinLock postLock;   // posting threads; held for a few stores
        juce::AbstractFifo fifo { capacity };
        std::array<Entry, capacity> entries {};
        std::atomic<int> focusMoves { 0 };
        std::atomic<juce::uint32> restores { 0 };
    };

    /** A "Rec New Loop" press on the host's thread: closes the take of the loop that commands
        act on, or starts one in the spare at `offset`; whatever it cannot decide there, the
        message thread decides in its turn. False when it is left to the message thread. */
    bool pressRecNewLoopNow (int parameterIndex, int offset) noexcept;
    /** Lists the spare the audio thread took for a take, focuses it and readies the next; a
        take the host's restore superseded is let go instead, as the restore's other loops are.
        Message thread. */
    void adoptTakenSpare (bool superseded);
    /** Readies a spare player when there is none. Message thread. */
    void makeSpare();

    // What a state load on its own thread leaves to the message thread: the players it took
    // out, since the views reach players there between messages and must never find one half
    // deleted, and the focus, which views read there too. Removing the client waits for a
    // deletion in progress, so the processor's destructor ends the hand-over, deletes what is
    // left in place (no editor is left by then) and nothing runs after it.
    class LoadAftermath : public DeferredNotifier::Client
    {
    public:
        explicit LoadAftermath (VarnockProcessor& p);
        ~LoadAftermath() override;
        /** Hands a player over for deletion on the message thread. Any thread but the audio one. */
        void retire (std::unique_ptr<SamplePlayer> player);
        /** Asks the message thread to focus the first loop unless one has the focus. Any thread. */
        void askFocus() noexcept;
        void handleDeferredWork() override;

    private:
        VarnockProcessor& processor;
        juce::CriticalSection lock;
        std::vector<std::unique_ptr<SamplePlayer>> retired;
        std::atomic<bool> focusAsked { false };
    };

    juce::AudioBuffer<float> thruBuffer, loopsBus, playerBlock;
    /** The player that the host's commands act on, as the audio thread knows it: the focused
        one, or the spare it started a take in and the message thread has not listed yet.
        Dereferenced only inside the list's reading scope; cleared before a player goes. */
    std::atomic<SamplePlayer*> commandTarget { nullptr };
    /** The player whose take "Rec New Loop" started last: its next press closes that take while
        it records, even if the focus moved meanwhile (a state load, a click). Cleared before the
        player goes; dereferenced as commandTarget is. */
    std::atomic<SamplePlayer*> recNewTake { nullptr };
    /** Spares taken for a take and not yet listed: the message thread leaves commandTarget alone. */
    std::atomic<int> sparesInFlight { 0 };
    /** The looper's "Stack Decay" gain last handed to every player, or restored with them by a load. */
    std::atomic<float> handedStackDecay { 0.0f };
    /** The last value each parameter was heard at, from any thread: a button acts on a step up from 0. */
    std::array<std::atomic<float>, numLooperParams> heardValues {};
    std::unique_ptr<CommandCarrier> commandCarrier;
    std::unique_ptr<LoadAftermath> loadAftermath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnockProcessor)
};
