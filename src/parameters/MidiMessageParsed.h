#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

/** One learned MIDI message of a learner's map, with the device it came from. */
class MidiMessageParsed
{
public:
    MidiMessageParsed() = default;
    /** Makes an entry for a message from a device (empty: the host's MIDI). */
    MidiMessageParsed (const juce::String& deviceName, const juce::MidiMessage& msg, int mode, float learnedValue);

    /** The value a message carries, 0..1: controller value / 127, note-on velocity / 127, 0 for note-offs. */
    static float getNormalizedValue (const juce::MidiMessage& msg) noexcept;
    /** The value a new mapping keeps of the message that taught it: note-on velocity / 127, the raw controller value, else 0. */
    static float getLearnedValue (const juce::MidiMessage& msg) noexcept;

    /** True when the message is the same note (on or off) or the same controller/program on the same channel. */
    bool isEqualTo (const juce::MidiMessage& other, bool unused = false) const noexcept;

    /** True when the entry listens to messages from the given device (an empty name matches every entry). */
    bool acceptsDevice (const juce::String& incomingDevice) const noexcept;

    /** Writes the entry as a "mapEntry" node. */
    juce::ValueTree toMapEntry() const;

    /** Rebuilds an entry from a "mapEntry" node; unknown types give a message that never matches. */
    static MidiMessageParsed fromMapEntry (const juce::ValueTree& entry);

    /** The map's name of the message's kind: "NoteOn", "Control", "Program", "PitchWheel" or empty. */
    static juce::String getTypeName (const juce::MidiMessage& msg);

    juce::String device;
    juce::MidiMessage message;
    int deviceMode = 0;
    float value = 0.0f;
    float lastNormalised = -1.0f;
    bool fine = false;

private:
    JUCE_LEAK_DETECTOR (MidiMessageParsed)
};
