/*
 * Answers the chain's control queries for one player: ids of the output strip go to the player's
 * output node, slot ids to the base chain, and every player parameter is wrapped in a MidiParam at
 * construction.
 */
#include "engine/SamplePlayerEffectsHost.h"
#include "engine/SamplePlayer.h"

namespace
{
constexpr int firstStripId = 1000, firstUnusedId = 1200, firstSlotId = 2000, firstBeyondSlotsId = 3000;
}   // namespace

SamplePlayerEffectsHost::SamplePlayerEffectsHost (SamplePlayer& owner) : player (owner)
{
    // A parameter without an id still gets its copy, under the name "invalid".
    for (auto* p : player.params)
        params.add (new MidiParam (p->id.isNotEmpty() ? p->id : juce::String ("invalid"), *p));
}

SamplePlayerEffectsHost::~SamplePlayerEffectsHost()
{
    params.clear();
}

MidiParam* SamplePlayerEffectsHost::getControlParameter (int controlId)
{
    // Pan must be tested first: 1102 also lies below 1200, so the next test would answer with the
    // volume.
    if (controlId == panControlId)
        return &player.outNode.pan;
    if (controlId < firstUnusedId)
        return &player.outNode.volume;
    if (controlId >= firstSlotId && controlId < firstBeyondSlotsId)
        return EffectsHost::getControlParameter (controlId);
    return nullptr;
}

juce::String SamplePlayerEffectsHost::getControlParameterName (int controlId)
{
    if (controlId < firstStripId || controlId >= firstSlotId)
        return EffectsHost::getControlParameterName (controlId);
    if (controlId == volumeControlId)
        return "Volume";
    if (controlId == panControlId)
        return "Pan";
    return "none";
}

juce::StringArray SamplePlayerEffectsHost::getListOfControls()
{
    return { "Mixing", "Transport", "Tempo & Key", "Cues", "Loop Roll", "Effects Rack", "Automation", "ADSR" };
}

void SamplePlayerEffectsHost::focus()
{
    player.focus();
}
