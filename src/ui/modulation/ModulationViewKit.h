#pragma once

#include "parameters/ParameterAutomator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** What the toolbar, the panel, the mixer and the modulator editors share: the kind labels,
    the output plot, the one way a depth is written, the level meters' scale and the sliders that
    tell a drag made by hand. Message thread only. */
namespace modkit
{
/** "LFO", "ENV", "ADSR", "SEQ" or "META" for kinds 1 to 5; empty for an empty slot. */
juce::String kindLabel (int kind);

/** A new editor of a modulator, owned by the caller: the type chooser for an empty slot, the
    kind's own editor otherwise. */
juce::Component* editorFor (AutoMod::Ptr mod);

/** The style sheet's picture of a kind (0 to 5); empty for any other value or without a style sheet. */
juce::Path iconForKind (int kind);

/** Switched on and not an empty slot: only such a modulator moves parameters. */
bool isActive (const AutoMod& mod);

/** Writes a parameter's depth for modulator index. The depth storage never grows past
    ParameterValueObject::maxModDepths, so a write beyond it (or a negative index) is dropped
    instead of reallocating under the audio thread. Returns false when dropped. */
bool setDepth (MidiParam* param, int modIndex, float depth);

/** A parameter's depth for modulator index; 0 when never set. */
float depthOf (const MidiParam* param, int modIndex);

/** The output plot: the values from `first` on, negated (higher output lies higher), with two
    empty sub-paths at y = +-1 so that the scaled plot always spans -1..1. */
juce::Path outputPlot (const juce::Array<float>& values, int first);

/** Scales the plot into area without keeping proportions and strokes it 1.33 px wide;
    nothing when the plot has no width or height. */
void strokePlot (juce::Graphics& g, const juce::Path& plot, juce::Rectangle<float> area, juce::Colour colour);

/** A level's place on the meters' -60..0 dB scale: (dB + 60) / 60, not clamped; a level of 0
    or below gives -40/60. */
float meterFraction (float linearLevel);

/** A slider that knows whether a press on it is under way: the level controls act only on
    changes made by hand, not on the asynchronous notifications of their own set-up. */
class HandSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        held = true;
        juce::Slider::mouseDown (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::Slider::mouseUp (e);
        held = false;
    }
    /** True from a press on the slider to its release. */
    bool isHeld() const noexcept { return held; }

private:
    bool held = false;
};

/** Moves a strip's first shown item by one, towards step's sign, while shown items fit in total.
    Returns true when it moved. */
bool scrollStrip (int& offset, int step, int shown, int total);

/** Adds a plain modulator to the plug-in; returns the new modulator's index, or -1 without a
    plug-in. The toolbar and the panel both select the new one. */
int addPlainMod (InternalPlugin* plugin);

/** The index of a parameter among the plug-in's control parameters, or -1. */
int indexOfParam (InternalPlugin& plugin, const MidiParam* param);

/** The plug-in's modulator at that index, first replaced by one of the kind the audio thread
    asked for, if it asked. Message thread, during a rebuild. */
AutoMod::Ptr settledMod (InternalPlugin& plugin, int index);

/** Keeps one selector per modulator of the plug-in, in the modulators' order, each known by its
    `mod`: added (index, mod) makes the one for a new modulator, moved (from, to) and removeLast()
    make the selectors' own changes. Message thread, under the caller's lock. */
template <typename Plugin, typename Selector, typename Added, typename Moved, typename RemoveLast>
void matchSelectorsToMods (Plugin& plugin, const juce::OwnedArray<Selector>& selectors, Added added, Moved moved, RemoveLast removeLast)
{
    for (int i = 0; i < plugin.mods.size(); ++i)
    {
        const auto m = settledMod (plugin, i);
        if (m == nullptr)
            continue;

        int found = -1;
        for (int j = 0; j < selectors.size(); ++j)
            if (selectors.getUnchecked (j)->mod == m)
                found = j;

        if (found < 0)
            added (i, m);
        else if (found != i)
            moved (found, i);
    }

    while (selectors.size() > plugin.mods.size())
        removeLast();
}

/** Shows each selector in the owner in its modulator's colour; a click picks its index. */
template <typename Selector, typename Pick>
void showSelectors (juce::Component& owner, const juce::OwnedArray<Selector>& selectors, Pick pick)
{
    for (int k = 0; k < selectors.size(); ++k)
    {
        auto* s = selectors.getUnchecked (k);
        if (s->getParentComponent() != &owner)
            owner.addAndMakeVisible (s);
        s->setColour (juce::TextButton::buttonColourId, s->mod->colour);
        s->onClick = [pick, k] { pick (k); };
    }
}
}   // namespace modkit
