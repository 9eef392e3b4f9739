#pragma once

#include "parameters/DeferredNotifier.h"
#include "parameters/HostLink.h"
#include "parameters/MidiLearners.h"
#include "parameters/ParameterValueObject.h"
#include "parameters/ValueObjectSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The system's one parameter type: host-automatable, MIDI-learnable, quantisable and modulatable.

    The value lives in a shared ParameterValueObject (proxies share one). Every new value enters
    through updateValue, which may run on the audio thread: it takes no lock and does not
    allocate; host notifications and the paramState update are coalesced and sent from the
    message thread.
*/
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  public juce::Value::Listener,
                  public juce::Timer
{
public:
    /** Makes a parameter with its own value object; `range` becomes the unquantised full and current range. */
    MidiParam (juce::String parameterName, juce::NormalisableRange<float> range);
    /** Makes a proxy: a parameter of its own name sharing `other`'s value object and display name. */
    MidiParam (juce::String parameterName, MidiParam& other);
    ~MidiParam() override;

    //==============================================================================
    // Host face

    /** The display (learn) name, whole; the length limit is ignored. */
    juce::String getName (int maximumStringLength) const override;
    /** The default of the kind in use, as the linear place on its full range it is kept as. */
    float getDefaultValue() const override;
    /** The normalised value a reset to default sets: the default's place bent by the skew. */
    float getResetValue() const;
    /** The full range of the kind in use. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override;
    /** Reads a number in user units from the start of the text and normalises it. */
    float getValueForText (const juce::String& text) const override;
    /** The shown unit text. */
    juce::String getLabel() const override;
    /** True for a press or a switch (isBoolean): the host sees its two states; every other
        parameter is continuous to the host. */
    bool isDiscrete() const override;
    /** 2 for a press or a switch; otherwise what the range's interval gives. */
    int getNumSteps() const override;
    /** True for a 0..1 full range whose value is cut to whole numbers or toggled by a press. */
    bool isBoolean() const override;
    /** Always true. */
    bool isAutomatable() const override;
    /** True for owner-marked command parameters, which are not stored as preset state. */
    bool isMetaParameter() const override;
    /** The effective value in user units with two decimals. */
    juce::String getCurrentValueAsText() const override;
    /** The user-unit value of a normalised value, as a plain number. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** True while the parameter is inverted. */
    bool isOrientationInverted() const override;
    /** The host-visible normalised value (inverted when `inverted` is set), modulation excluded. */
    float getValue() const override;
    /** From the host: applies a different value without echoing it to the host; parameters
        sharing the value tell their own listeners. */
    void setValue (float newValue) override;

    //==============================================================================
    // Value path

    /** Applies a normalised value: snaps, quantises, adds modulation and stores it; with notify
        the host and change listeners are told. `time` is the sample position in the block. */
    void updateValue (float normalisedValue, bool notify, double time);
    /** Applies a value in user units, with notification. */
    void setParamValue (float userValue);
    /** Posts the current value to the host and the parameter's listeners from the message thread. */
    void notifyHost();
    /** Sends the change message now on the message thread, else from the next deferred tick. */
    void announceChange();
    /** Value-object listener: tells the host of shared changes while no modulation depth is set. */
    void PVO_Changed (ParameterValueObject& object) override;
    /** The value object of this parameter (never null). */
    ParameterValueObject* getValueObject() const noexcept { return valueObject.get(); }

    //==============================================================================
    // Gestures

    /** Begins a gesture unless one runs on the shared value object. */
    void startGesture();
    /** Ends the running gesture; with DawSupportsSyncAutomation the host hears it 100 ms after the last change. */
    void endGesture();
    /** Completes gesture and enabled changes on the message thread. */
    void valueChanged (juce::Value& changedValue) override;
    /** Sends a delayed gesture end once 100 ms passed since the last value change. */
    void timerCallback() override;

    //==============================================================================
    // MIDI

    /** Applies a matched MIDI trigger as a one-shot gesture, by triggerMode. */
    void onMidiMatched (float value, double time) override;
    /** The host-visible value times 127, cut to an integer. */
    int getMidiValue() override;

    //==============================================================================
    // Ranges, units, linking

    /** Sets the range, units and options of a kind on this parameter's value object. */
    void setQProps (QuantizeType type, juce::NormalisableRange<float> range, int offerBaseKey, bool unused = false);
    /** Sets the pitch root key (0 = C .. 11 = B) without requantising. */
    void setQKey (int key);
    /** Shares `other`'s value object (null: a fresh one); takeName copies its display name. */
    void linkToParam (MidiParam* other, bool takeName, bool unused = false);
    /** Attaches to another value object (not null) without re-applying or announcing the value. */
    void setParam (ParameterValueObject* object, bool unused = false);
    /** Narrows the current range (user units) or, when it reaches outside or the full range is 0..1, replaces both. */
    void setRange (float min, float max);
    /** Narrows the current range (user units) inside the full range, which stays as it is; the
        user's range editor calls it, so a 0..1 parameter keeps the room to widen again. */
    void setCurrentRange (float min, float max);
    /** Sets the shown and unquantised units; "meas" is refused unless the beat kind is on. */
    void setUnits (juce::String newUnits);
    /** True when the shared enabled state is on or a gesture runs. */
    bool isEnabled() const;
    /** Sets the shared enabled state; a change sends a change message. */
    void setEnabled (bool shouldBeEnabled);
    /** The registering processor's link to its host: what the parameter tells the host on its
        own passes through it, and waits while it is closed. Message thread, at registration. */
    void attachHostLink (std::shared_ptr<HostLink> link);
    /** Sends what waited for the host's link, now that it is open again; any thread but the
        audio thread, lock-free. */
    void resumeHostWork() noexcept;
    /** Hands on now what the message thread's deferred work would: the value to the listeners
        and the host, if they have not heard it yet. A window's press button calls it as it is
        let go, so a press released before that work ran is heard as a press, then its release.
        Message thread. */
    void handOnPendingChange();
    /** True once a processor has registered the parameter. */
    bool isRegistered() const noexcept { return getParameterIndex() >= 0; }

    //==============================================================================
    // Scenes and settings

    /** Writes the value, current ranges, units, quantisation and modulation depths into the scene. */
    void saveScene (juce::ValueTree scene);
    /** Restores what saveScene wrote; a node without "value" resets to the default. A meta
        parameter ignores its node. */
    void loadScene (juce::ValueTree scene);
    /** loadScene for a meta parameter too: a host restoring its project gets back every value
        it can set, the ones the product moves by itself included. */
    void restoreScene (juce::ValueTree scene);
    /** Brings a command back to its released value, so that a restored state never presses it. */
    void releaseCommand();
    /** Writes "inverted" (and the scene when settingsScope is 1 or 2) into the settings tree. */
    void saveSettings (juce::ValueTree settingsTree);
    /** Reads "inverted" and the learned MIDI map (and the scene when settingsScope is 1 or 2). */
    void loadSettings (juce::ValueTree settingsTree);

    /** Normalises a user-unit value through the full range. */
    float toNormalised (float userValue) const noexcept;

    //==============================================================================
    // The host parameter base has fields of these names too; the learner's are the parameter's.
    using MidiLearner::inverted;
    using MidiLearner::name;

    /** Observable state: "value" holds the host-visible value. Message thread only: changes made
        on other threads reach it from the message thread. */
    juce::ValueTree paramState { "paramState" };
    ValueObjectSlot valueObject;
    bool metaParameter = false;
    juce::StringArray valueNames;
    /** Its switch shows the off state in a warning tint, for options whose off state the user should notice. */
    bool markedOff = false;
    bool valueNamesAreNumbers = false;
    juce::String valueStyle;
    std::atomic<juce::uint32> lastUpdateMs { 0xffffffff };
    std::atomic<float> lastUpdateInput { -1.0f };
    /** What a matched MIDI trigger does: 0 direct, 1 toggle, 2 momentary. */
    std::atomic<int> triggerMode { 0 };
    /** The framework's name for triggerMode. */
    std::atomic<int>& midiButtonMode = triggerMode;
    /** Where the scene is kept: 0 state only, 1 state and settings, 2 settings only. */
    int settingsScope = 0;
    /** A command: a value of it acts (records, stacks, steps to another loop) rather than
        holds a setting. A restored state brings it back released, whatever was saved. */
    bool isCommand = false;

private:
    class MessageThreadDrain;

    /** The value path: `notify` tells this parameter's host and listeners, `tellSharers` the
        listeners of the value object, through which every parameter sharing it tells its own. */
    void applyValue (float normalisedValue, bool notify, bool tellSharers, double time);
    float toUserUnits (const ParameterValueObject& vo, float normalised) const noexcept;
    /** Makes min..max the current range, keeps the value inside it and announces the change. */
    void applyCurrentRange (float min, float max);
    void listenTo (ParameterValueObject& vo);
    void stopListeningTo (ParameterValueObject& vo);
    void publishState();
    /** Begins or ends the host's gesture now on the message thread, else from the next deferred tick. */
    void tellHostOfGesture (bool starting);
    void replaceState (juce::ValueTree loadedCopy);
    /** Runs `send` if the host may be told now: no link (an unregistered parameter tells no
        host) or an open one. True when it ran. */
    template <typename Send>
    bool passToHost (Send&& send)
    {
        if (hostLink == nullptr)
        {
            send();
            return true;
        }
        return hostLink->pass (send);
    }
    /** Begins or ends the host's gesture now if the link is open; false when it was closed. */
    bool sendGestureToHost (bool starting);

    juce::CriticalSection pendingStateLock;
    juce::ValueTree pendingState;
    std::unique_ptr<MessageThreadDrain> drain;
    std::shared_ptr<HostLink> hostLink;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiParam)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};
