/*
 * Holds the rules for comparing a learned message with an incoming one, and converts entries to
 * tree nodes and back. Live matching uses isEqualTo, acceptsDevice and getNormalizedValue; saving
 * and loading use toMapEntry and fromMapEntry. The last matched value is not stored, so a reloaded
 * entry starts again at -1.
 */
#include "parameters/MidiMessageParsed.h"

MidiMessageParsed::MidiMessageParsed (const juce::String& deviceName, const juce::MidiMessage& msg, int mode, float learnedValue)
    : device (deviceName), message (msg), deviceMode (mode), value (learnedValue)
{
}

float MidiMessageParsed::getNormalizedValue (const juce::MidiMessage& msg) noexcept
{
    if (msg.isController())
        return (float) msg.getControllerValue() / 127.0f;
    // JUCE does not count a note-on with velocity 0 as a note-on, so it yields 0 like a release.
    if (msg.isNoteOn())
        return (float) msg.getVelocity() * (1.0f / 127.0f);
    return 0.0f;
}

// The two kinds differ in scale: velocity 100 is kept as 0.787, controller value 100 as 100.
// fromMapEntry rebuilds only notes from this number; controllers have their own property.
float MidiMessageParsed::getLearnedValue (const juce::MidiMessage& msg) noexcept
{
    if (msg.isNoteOn())
        return (float) msg.getVelocity() / 127.0f;
    if (msg.isController())
        return (float) msg.getControllerValue();
    return 0.0f;
}

bool MidiMessageParsed::isEqualTo (const juce::MidiMessage& other, bool) const noexcept
{
    // With equal sizes, a length check on one message holds for both.
    if (message.getRawDataSize() != other.getRawDataSize())
        return false;

    const auto* a = message.getRawData();
    const auto* b = other.getRawData();
    const auto isNote = [] (juce::uint8 status) { return status >= 0x80 && status <= 0x9f; };

    // Note-on and note-off of one note are the same trigger, so a held note also reports its release.
    if (isNote (a[0]) && isNote (b[0]))
        return message.getChannel() == other.getChannel() && a[1] == b[1];

    if (message.getRawDataSize() < 2)
        return a[0] == b[0];

    // The status byte includes the channel. The third byte is left out, so controller 7 at 10
    // matches controller 7 at 90.
    return a[0] == b[0] && a[1] == b[1];
}

bool MidiMessageParsed::acceptsDevice (const juce::String& incomingDevice) const noexcept
{
    // An entry without a device name accepts only messages that have none either.
    return incomingDevice.isEmpty() || device == incomingDevice;
}

juce::String MidiMessageParsed::getTypeName (const juce::MidiMessage& msg)
{
    // A learned note-off is stored as "NoteOn" too, which still matches because isEqualTo treats
    // both as one trigger.
    if (msg.isNoteOnOrOff()) return "NoteOn";
    if (msg.isController()) return "Control";
    if (msg.isProgramChange()) return "Program";
    if (msg.isPitchWheel()) return "PitchWheel";
    return {};
}

juce::ValueTree MidiMessageParsed::toMapEntry() const
{
    juce::ValueTree entry ("mapEntry");
    entry.setProperty ("device", device, nullptr);
    entry.setProperty ("type", getTypeName (message), nullptr);
    entry.setProperty ("channel", message.getChannel(), nullptr);
    entry.setProperty ("number", message.getRawDataSize() > 1 ? (int) message.getRawData()[1] : 0, nullptr);
    entry.setProperty ("midiValueNormalized", (double) value, nullptr);
    entry.setProperty ("deviceMode", deviceMode, nullptr);
    entry.setProperty ("fine", fine, nullptr);

    if (message.isController())
    {
        entry.setProperty ("controllerNumber", message.getControllerNumber(), nullptr);
        entry.setProperty ("controllerValue", message.getControllerValue(), nullptr);
    }

    return entry;
}

MidiMessageParsed MidiMessageParsed::fromMapEntry (const juce::ValueTree& entry)
{
    MidiMessageParsed parsed;
    parsed.device = entry.getProperty ("device").toString();
    parsed.deviceMode = (int) entry.getProperty ("deviceMode", 0);
    parsed.value = (float) (double) entry.getProperty ("midiValueNormalized", 0.0);
    parsed.fine = (bool) entry.getProperty ("fine", false);

    const auto type = entry.getProperty ("type").toString();
    // Stored numbers are forced into MIDI's ranges, so a damaged node still gives a well-formed
    // message.
    const int channel = juce::jlimit (1, 16, (int) entry.getProperty ("channel", 1));
    const int number = (int) entry.getProperty ("number", 0) & 0x7f;

    if (type == "NoteOn")
    {
        // Undoes the division by 127: 0.787 times 127 is 99.9, which rounds to 100.
        const int velocity = juce::jlimit (0, 127, juce::roundToInt (parsed.value * 127.0f));
        parsed.message = juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
    }
    else if (type == "Control")
    {
        const int controllerValue = (int) entry.getProperty ("controllerValue", 0) & 0x7f;
        parsed.message = juce::MidiMessage::controllerEvent (channel, number, controllerValue);
    }
    else if (type == "Program")
    {
        parsed.message = juce::MidiMessage::programChange (channel, number);
    }
    else if (type == "PitchWheel")
    {
        // Kept so the entry survives a save; pitch-wheel messages are never matched.
        parsed.message = juce::MidiMessage::pitchWheel (channel, 8192);
    }

    return parsed;
}
