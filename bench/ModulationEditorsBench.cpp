#include "BenchHelpers.h"
#include "framework/GainProcessor.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModToolbar.h"

namespace
{
/** An effect with eight running LFOs whose output histories are full. */
struct ModulatedEffect
{
    ModulatedEffect()
    {
        effect.isInEffectSlot = true;
        effect.setMod (0, AutoMod::lfoMod);
        for (int i = 1; i < 8; ++i)
            effect.addMod (AutoMod::lfoMod);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 80; ++i)
            effect.processMods (block, midi);
    }

    GainProcessor effect;
};

/** Paints the component into an image once per iteration, as one display frame does. */
void paintFrames (benchmark::State& state, juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
}
}   // namespace

// One frame of the modulation toolbar at 668 x 45: five live selectors with their plots, the
// recorder and the focused knob.
static void BM_ModToolbar_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    ModulatedEffect m;
    ModToolbar toolbar (&m.effect);
    toolbar.setSize (668, 45);
    toolbar.rebuildEditors();
    paintFrames (state, toolbar);
}
BENCHMARK (BM_ModToolbar_Paint)->Unit (benchmark::kMillisecond);

// One frame of the "Mods" panel at 430 x 210 on an LFO: tabs with traces, the wave view and knobs.
static void BM_AutoModLayout_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    ModulatedEffect m;
    AutoModLayout panel (&m.effect, 0);
    panel.rebuildEditors();
    paintFrames (state, panel);
}
BENCHMARK (BM_AutoModLayout_Paint)->Unit (benchmark::kMillisecond);
