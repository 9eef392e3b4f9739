/*
 * Stores a parameter as a child node named after its learner id, and restores it from there.
 * Restoring puts ranges, quantisation and units in place before the value, because the stored
 * value is in user units and is normalised through the range then in force. Settings use a node of
 * the same name for inversion and the MIDI map, and go through the scene methods when
 * settingsScope is 1 or 2.
 */
#include "parameters/ParameterReferencer.h"

namespace
{
struct RangeKeys
{
    const char* min;
    const char* max;
};

void writeCurrentRange (juce::ValueTree& node, const ParameterValueObject::QuantProperties& props, RangeKeys keys)
{
    // Only an end that differs from the full range is written: a current range of 0..50 in 0..100
    // stores just the max, and the absent min reads back as the full range's start.
    if (props.currentRange.start != props.fullRange.start)
        node.setProperty (keys.min, (double) props.currentRange.start, nullptr);
    if (props.currentRange.end != props.fullRange.end)
        node.setProperty (keys.max, (double) props.currentRange.end, nullptr);
}

void readCurrentRange (const juce::ValueTree& node, ParameterValueObject::QuantProperties& props, RangeKeys keys)
{
    const auto start = (float) (double) node.getProperty (keys.min, (double) props.fullRange.start);
    const auto end = (float) (double) node.getProperty (keys.max, (double) props.fullRange.end);

    // States load on their own thread while a host may read the parameter: a range the scene
    // leaves as it is stays untouched, so such a read never meets a half-written range.
    const auto& now = props.currentRange;
    const auto& full = props.fullRange;
    if (now.start == start && now.end == end && now.interval == full.interval && now.skew == full.skew
        && now.symmetricSkew == full.symmetricSkew)
        return;

    // Copying the full range first brings its interval and skew along; the stored ends then
    // replace its own.
    props.currentRange = props.fullRange;
    props.currentRange.start = start;
    props.currentRange.end = end;
}

constexpr RangeKeys unQKeys { "UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max" };
constexpr RangeKeys beatKeys { "Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max" };
constexpr RangeKeys pitchKeys { "Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max" };

constexpr int savedModDepths = 8;

// Scenes come from files and the network: only divisions this system offers are applied.
int legalBeatIndex (int index)
{
    switch (index)
    {
        case BeatQuantizations::none:
        case BeatQuantizations::dotted:
        case BeatQuantizations::straight:
        case BeatQuantizations::triplets:
        case BeatQuantizations::common:
        case BeatQuantizations::allInts:
            return index;
        default:
            return BeatQuantizations::none;
    }
}

int legalScaleMask (int mask)
{
    // Keeps the low twelve bits: 0x1005 becomes 0x005, while 0x1000 leaves nothing and becomes
    // noScale.
    return (mask & 0xfff) != 0 ? (mask & 0xfff) : (int) MusicalScales::noScale;
}

juce::String nodeTypeFor (const juce::String& learnerId)
{
    // A node type can't be an empty name, so learners without an id use the one node "invalid".
    return learnerId.isNotEmpty() ? learnerId : juce::String ("invalid");
}
}   // namespace

void MidiParam::saveScene (juce::ValueTree scene)
{
    auto node = scene.getOrCreateChildWithName (nodeTypeFor (id), nullptr);
    if (! node.isValid())
        return;

    auto& vo = *valueObject;
    writeCurrentRange (node, vo.unQProps, unQKeys);
    writeCurrentRange (node, vo.beatProps, beatKeys);
    writeCurrentRange (node, vo.pitchProps, pitchKeys);

    node.setProperty ("units", vo.units, nullptr);
    node.setProperty ("QIndex", vo.QIndex.load(), nullptr);
    node.setProperty ("pitch_QIndex", vo.pitch_QIndex.load(), nullptr);
    node.setProperty ("value", (double) convertFrom0to1 (getValue()), nullptr);

    node.getOrCreateChildWithName ("Automator", nullptr);

    juce::Array<juce::var> depths;
    // The array has a fixed length, with 0 standing in for depths the value object lacks.
    for (int i = 0; i < savedModDepths; ++i)
        depths.add (i < vo.mod_scalars.size() ? (double) vo.mod_scalars[i] : 0.0);
    node.setProperty ("mod_scalars", depths, nullptr);
}

void MidiParam::loadScene (juce::ValueTree scene)
{
    if (! isMetaParameter())
        restoreScene (scene);
}

void MidiParam::releaseCommand()
{
    // The limit keeps the target a legal normalised value. A command already at rest is left
    // alone, so nothing is sent for it.
    const float rest = juce::jlimit (0.0f, 1.0f, getDefaultValue());
    if (getValue() != rest)
        updateValue (rest, true, 0.0);
}

void MidiParam::restoreScene (juce::ValueTree scene)
{
    if (! scene.isValid() || juce::Thread::currentThreadShouldExit())
        return;

    // A scene that lacks this parameter gains an empty node here, which then takes the reset path
    // below; that path leaves ranges, units and quantisation as they are.
    auto node = scene.getOrCreateChildWithName (nodeTypeFor (id), nullptr);
    replaceState (node.createCopy());

    if (! node.hasProperty ("value"))
    {
        updateValue (getResetValue(), true, 0.0);
        return;
    }

    setEnabled (true);
    // Last point where a cancelled load stops: past it, ranges, quantisation and value are applied
    // in one run.
    if (juce::Thread::currentThreadShouldExit())
        return;

    auto& vo = *valueObject;
    readCurrentRange (node, vo.unQProps, unQKeys);
    readCurrentRange (node, vo.beatProps, beatKeys);
    readCurrentRange (node, vo.pitchProps, pitchKeys);

    int beat = legalBeatIndex ((int) node.getProperty ("QIndex", 0));
    const int scale = legalScaleMask ((int) node.getProperty ("pitch_QIndex", 1));

    const auto displayName = getName (0);
    // A percentage mix gets 0..100 whatever range was stored, so a saved 20..80 is widened again,
    // and beat quantisation goes off. The units tested are those in place before the stored ones
    // are applied.
    if (vo.units == "%" && displayName.containsIgnoreCase ("Mix"))
    {
        auto& props = vo.getActiveProps();
        props.fullRange.start = props.currentRange.start = 0.0f;
        props.fullRange.end = props.currentRange.end = 100.0f;
        beat = BeatQuantizations::none;
    }

    // The whole name must match, ignoring case. With the range forced to -100..100 and no skew, a
    // stored value of 25 normalises to 0.625.
    if (displayName.equalsIgnoreCase ("Pan"))
    {
        auto& props = vo.getActiveProps();
        props.fullRange.start = props.currentRange.start = -100.0f;
        props.fullRange.end = props.currentRange.end = 100.0f;
        beat = BeatQuantizations::none;
    }

    if (vo.beatProps.enabled && beat != vo.QIndex.load())
        vo.setBeatQuant ((BeatQuantizations::Beat) beat);
    if (vo.pitchProps.enabled && scale != vo.pitch_QIndex.load())
    {
        vo.setPitchQuant ((MusicalScales::Scale) scale);
        // Choosing a scale opens the pitch range to its full span; the stored range wins.
        readCurrentRange (node, vo.pitchProps, pitchKeys);
    }

    const auto storedUnits = node.getProperty ("units", vo.units).toString();
    if (storedUnits != vo.units)
        setUnits (storedUnits);

    // A stored range that is empty or upside down would pin the value to one end.
    auto& active = vo.getActiveProps();
    // The negated comparison also catches an end that is not a number, which a plain >= test would
    // let through.
    if (! (active.currentRange.start < active.currentRange.end))
        active.currentRange = active.fullRange;

    updateValue (toNormalised ((float) (double) node.getProperty ("value")), true, 0.0);

    // A missing property, or one that is not an array, leaves the present depths in place.
    if (const auto* depths = node.getProperty ("mod_scalars").getArray())
    {
        // Depths beyond the most modulators there can be are dropped.
        for (int i = 0; i < juce::jmin (depths->size(), ParameterValueObject::maxModDepths); ++i)
            vo.mod_scalars.set (i, (float) (double) depths->getReference (i));
    }

    // The depths went in after updateValue had notified, so both messages go out again with
    // everything in place.
    notifyHost();
    announceChange();
}

void MidiParam::saveSettings (juce::ValueTree settingsTree)
{
    auto node = settingsTree.getOrCreateChildWithName (nodeTypeFor (id), nullptr);
    if (! node.isValid())
        return;

    node.setProperty ("inverted", inverted.load(), nullptr);

    if (settingsScope == 1 || settingsScope == 2)
        saveScene (settingsTree);
}

void MidiParam::loadSettings (juce::ValueTree settingsTree)
{
    auto node = settingsTree.getOrCreateChildWithName (nodeTypeFor (id), nullptr);
    if (! node.isValid())
        return;

    loadMap (node);
    inverted = (bool) node.getProperty ("inverted", false);

    // Going through loadScene means a meta parameter takes only its MIDI map and inversion from
    // the settings, not its value.
    if (settingsScope == 1 || settingsScope == 2)
        loadScene (settingsTree);
}
