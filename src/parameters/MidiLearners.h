#pragma once

#include "parameters/DeferredNotifier.h"
#include "parameters/MidiGlowEffect.h"
#include "parameters/MidiMessageParsed.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** Gives an object a list of learned MIDI messages and turns matching incoming messages
    into a normalised value through onMidiMatched.

    The audio thread matches every block; the message and load-save threads change the list.
    The list is replaced as a whole (copy, change, swap) under a spin lock that is held only
    for the swap or a read, so matching never sees a list being resized. Learning on the audio
    thread only records the message: the map edit and the "Mapped" window happen on the
    message thread.
*/
class MidiLearner : public juce::ChangeBroadcaster
{
public:
    MidiLearner();
    ~MidiLearner() override;

    /** Called when an incoming message matches a learned entry, with its 0..1 value and sample position. */
    virtual void onMidiMatched (float value, double time);
    /** An integer MIDI value of the owner, for feedback. */
    virtual int getMidiValue();
    /** Steps the owner up by one encoder tick. */
    virtual void incrementEncoder();
    /** Steps the owner down by one encoder tick. */
    virtual void decrementEncoder();

    /** Sets the display name; a learner whose id is still "none" takes the name, reduced, as its id. */
    void setName (const juce::String& newName);
    /** Sets the id from the text reduced to letters, digits and underscore; ignored when that is empty. */
    void setId (const juce::String& newId);

    /** Matches the block's MIDI against the map, or learns its first note/controller while armed.
        Audio thread; `out` is not used and `in` is not changed. */
    void processMidi (juce::MidiBuffer& in, juce::MidiBuffer& out, juce::String device, float currentValue);

    /** Arms learning: the next note or controller message is mapped. */
    void mapNextMidi();
    /** Forgets every learned message and empties the stored map; disarms. */
    void clearMap();
    /** Adds a learned message to the map and to the settings tree (newest first). */
    void mapMidiCommand (const MidiMessageParsed& parsed);
    /** Rebuilds the map from the learner's node inside the tree, which then receives new entries. */
    void loadMap (juce::ValueTree tree);

    /** "Add Midi Trigger", "Clear Shortcuts" and the learned messages, newest first, numbered
        from `firstMessageId`. Menus with actions of their own pass learnedMessageIdBase so that
        a learned entry can never collide with one. */
    juce::PopupMenu getMidiLearnMenu (int firstMessageId = 3) const;

    /** Where parameter menus number their learned-message entries: above every action id. */
    static constexpr int learnedMessageIdBase = 100000;
    /** Handles a learn click or right-click on the target; returns true when it took the click.
        The modifiers are the event's; by default the ones held right now. */
    bool displayMenuIfAppropriate (juce::Component* target, juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime());
    /** Carries out a learn-menu result: 221 arms learning, 222 clears the map. */
    static void myMenuCallback (int result, MidiLearner* learner);

    /** Number of learned messages. */
    int getNumMessages() const noexcept { return numEntries.load(); }
    /** A copy of learned message i (an empty entry when out of range). */
    MidiMessageParsed getMessage (int index) const;
    /** A copy of the whole map, in learning order. */
    std::vector<MidiMessageParsed> getMessages() const;
    /** Marks learned message i as a fine (14-bit low byte) controller or not. */
    void setMessageFine (int index, bool isFine);
    /** True when some entry's last matched value is exactly the given value (a held trigger). */
    bool anyEntryLastValueIs (float normalised) const noexcept;

    /** The node of this learner's map inside its settings tree, made when missing. */
    juce::ValueTree getMapNode();

    std::atomic<bool> armed { false };
    MidiGlowEffect glow;
    double lastMatchTime = 0.0;
    juce::StringArray devices;
    float lastValue = -1.0f;
    juce::String id { "none" };
    juce::ValueTree settings { "settings" };
    juce::String name;
    std::atomic<bool> inverted { false };
    std::atomic<bool> midiOff { false };

private:
    using EntryList = std::vector<MidiMessageParsed>;

    class LearnPoster;

    juce::PopupMenu buildLearnMenu (std::optional<juce::Colour> learnedColour, int firstMessageId) const;
    std::unique_ptr<EntryList> copyEntries (size_t extraCapacity) const;
    void swapEntries (std::unique_ptr<EntryList>& replacement);
    void learnOnMessageThread();
    static bool isLegalId (const juce::String& text);

    mutable juce::SpinLock entriesLock;   // held only to read or swap `entries`
    std::unique_ptr<EntryList> entries;
    std::atomic<int> numEntries { 0 };
    juce::CriticalSection writerLock;   // serialises the threads that change the map

    juce::SpinLock pendingLock;
    MidiMessageParsed pendingLearn;
    std::unique_ptr<LearnPoster> learnPoster;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearner)
};
