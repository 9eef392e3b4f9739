/*
 * Shared helpers that turn a modulator's state into what the views show, and a few user actions
 * into changes of the plug-in. Kind numbers pick a label or icon, while the modulator's class
 * picks its editor. outputPlot builds a curve in value units and strokePlot fits it to pixels, so
 * the two work as a pair. settledMod has to run before a view keeps a modulator pointer, because
 * it may swap the object in that slot.
 */
#include "ui/modulation/ModulationViewKit.h"
#include "framework/InternalPlugin.h"
#include "parameters/ADSR_Generator.h"
#include "parameters/EnvFollAutomator.h"
#include "parameters/MetaAutomator.h"
#include "parameters/SeqAutomator.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/modulation/AutoADSREditor.h"
#include "ui/modulation/AutoLfoEditor.h"
#include "ui/modulation/BlankAutoEditor.h"
#include "ui/modulation/EnvFollAutoEditor.h"
#include "ui/modulation/MetaEditor.h"
#include "ui/modulation/SeqAutoEditor.h"
#include "ui/style/StyleSheet.h"

namespace modkit
{
juce::String kindLabel (int kind)
{
    switch (kind)
    {
        case AutoMod::lfoMod: return "LFO";
        case AutoMod::envelopeFollowerMod: return "ENV";
        case AutoMod::adsrMod: return "ADSR";
        case AutoMod::sequencerMod: return "SEQ";
        case AutoMod::metaMod: return "META";
        default: return {};
    }
}

// Goes by the object's class and not by modType, which can already name a requested kind while the
// old object still sits in the slot. Whatever fits none of the casts gets the blank editor.
juce::Component* editorFor (AutoMod::Ptr mod)
{
    if (auto* seq = dynamic_cast<SeqAutomator*> (mod.get()))
        return new SeqAutoEditor (seq);
    if (auto* lfo = dynamic_cast<WaveGenAutomator*> (mod.get()))
        return new AutoLfoEditor (lfo);
    if (auto* adsr = dynamic_cast<ADSR_Generator*> (mod.get()))
        return new AutoADSREditor (adsr);
    if (auto* follower = dynamic_cast<EnvFollAutomator*> (mod.get()))
        return new EnvFollAutoEditor (follower);
    if (auto* meta = dynamic_cast<MetaAutomator*> (mod.get()))
        return new MetaEditor (meta);
    return new BlankAutoEditor (mod);
}

juce::Path iconForKind (int kind)
{
    auto* sheet = StyleSheet::getDefault();
    if (sheet == nullptr)
        return {};
    switch (kind)
    {
        case AutoMod::plainMod: return sheet->plusIcon.getPath();
        case AutoMod::lfoMod: return sheet->lfoIcon.getPath();
        case AutoMod::envelopeFollowerMod: return sheet->envFollowerIcon.getPath();
        case AutoMod::adsrMod: return sheet->adsrIcon.getPath();
        case AutoMod::sequencerMod: return sheet->stepSeqIcon.getPath();
        case AutoMod::metaMod: return sheet->powerIcon.getPath();
        default: return {};
    }
}

bool isActive (const AutoMod& mod)
{
    return mod.active.load() && mod.modType.load() != AutoMod::plainMod;
}

bool setDepth (MidiParam* param, int modIndex, float depth)
{
    if (param == nullptr || ! juce::isPositiveAndBelow (modIndex, ParameterValueObject::maxModDepths))
        return false;
    // A depth of 1.7 is stored as 1.0, and -3 as -1.0.
    param->getValueObject()->mod_scalars.set (modIndex, juce::jlimit (-1.0f, 1.0f, depth));
    return true;
}

float depthOf (const MidiParam* param, int modIndex)
{
    return param != nullptr ? param->getValueObject()->mod_scalars[modIndex] : 0.0f;
}

juce::Path outputPlot (const juce::Array<float>& values, int first)
{
    // Starting a sub-path widens the path's bounds without drawing anything, so these two points
    // fix the vertical scale even when the values stay small.
    juce::Path p;
    p.startNewSubPath (0.0f, 1.0f);
    p.startNewSubPath (0.0f, -1.0f);
    if (first >= values.size())
        return p;
    // With values {0, 0.5, 1} and first = 1 the points are (0, -0.5) and (1, -1). A single value
    // leaves the plot without width, and strokePlot then draws nothing.
    p.startNewSubPath (0.0f, -values[first]);
    for (int k = first + 1; k < values.size(); ++k)
        p.lineTo ((float) (k - first), -values[k]);
    return p;
}

void strokePlot (juce::Graphics& g, const juce::Path& plot, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto b = plot.getBounds();
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f || area.isEmpty())
        return;
    auto scaled = plot;
    // Three corner pairs define the mapping: with y from -1 to 1 and an area 100 px high, -0.5
    // lands 25 px below the top. The path is scaled before it is stroked, so the line keeps its
    // width.
    scaled.applyTransform (juce::AffineTransform::fromTargetPoints (b.getX(), b.getY(), area.getX(), area.getY(),
                                                                    b.getRight(), b.getY(), area.getRight(), area.getY(),
                                                                    b.getX(), b.getBottom(), area.getX(), area.getBottom()));
    g.setColour (colour);
    g.strokePath (scaled, juce::PathStrokeType (1.33f));
}

float meterFraction (float linearLevel)
{
    if (linearLevel <= 0.0f)
        return -40.0f / 60.0f;
    // Level 1.0 is 0 dB and gives 1, 0.1 is -20 dB and gives about 0.67, 0.001 is -60 dB and gives
    // 0. The floor of -100 dB gives -40/60, the same as silence, so the scale has no jump there.
    const float db = juce::jmax (-100.0f, 20.0f * std::log10 (linearLevel));
    return (db + 60.0f) / 60.0f;
}

bool scrollStrip (int& offset, int step, int shown, int total)
{
    // Only the sign of step counts. With 4 shown of 7, offset 2 moves to 3, where 3 + 4 reaches
    // the total and the strip stops.
    if (step > 0 && offset + shown < total)
        ++offset;
    else if (step < 0 && offset > 0)
        --offset;
    else
        return false;
    return true;
}

int addPlainMod (InternalPlugin* plugin)
{
    if (plugin == nullptr)
        return -1;
    plugin->addMod (AutoMod::plainMod);
    return plugin->mods.size() - 1;
}

int indexOfParam (InternalPlugin& plugin, const MidiParam* param)
{
    if (param == nullptr)
        return -1;
    for (int i = 0; i < plugin.getNumParams(); ++i)
        if (plugin.getControlParameter (i) == param)
            return i;
    return -1;
}

AutoMod::Ptr settledMod (InternalPlugin& plugin, int index)
{
    // A null slot is returned as it is; matchSelectorsToMods skips it.
    auto m = plugin.mods.getMod (index);
    if (m == nullptr || ! m->typeChanged.load())
        return m;
    plugin.setMod (index, (AutoMod::MOD_TYPE) m->modType.load());
    // A fixed modulator stays; its request is dropped so the audio thread stops asking.
    m->typeChanged = false;
    // m still points to the modulator from before setMod, so the slot is read again; selectors are
    // matched by pointer and must get the object now in place.
    if (auto replaced = plugin.mods.getMod (index))
        return replaced;
    return m;
}
}   // namespace modkit
