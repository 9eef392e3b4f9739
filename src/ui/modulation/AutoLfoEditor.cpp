/*
 * Binds six knobs and a wave view to one LFO, which must not be null because the initialisers take
 * the addresses of its parameters. Dragging in the wave view moves the same frequency and
 * amplitude parameters as the knobs do.
 */
#include "ui/modulation/AutoLfoEditor.h"
#include "parameters/WaveGenAutomator.h"

AutoLfoEditor::AutoLfoEditor (WaveGenAutomator* lfo)
    : AutoModEditor (lfo), frequency (&lfo->frequency), amplitude (&lfo->amplitude), skew (&lfo->skew), phase (&lfo->phase),
      syncSlider (&lfo->sync), rangeSlider (&lfo->range), wave (lfo->generator)
{
    for (auto* s : { &frequency, &amplitude, &skew, &phase, &syncSlider, &rangeSlider })
        addAndMakeVisible (s);
    if (amplitude.getName() != "%")
    {
        amplitude.setName ("%");
        amplitude.refreshLabel();
    }
    addAndMakeVisible (wave);
    wave.linkXY (&lfo->frequency, &lfo->amplitude);
}

AutoLfoEditor::~AutoLfoEditor() = default;

void AutoLfoEditor::paint (juce::Graphics&)
{
    refreshColors();
    copyAllExplicitColoursTo (wave);
}

void AutoLfoEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    wave.setBounds (0, 0, W, juce::jmax (0, H - 60));
    int x = 0;
    for (auto* s : { &frequency, &amplitude, &skew, &phase })
    {
        // Four knobs 45 pixels wide end at x = 180, where the sync knob below begins.
        s->setBounds (x, H - 50, 45, 45);
        x += 45;
    }
    syncSlider.setBounds (180, H - 45, 30, 30);
    rangeSlider.setBounds (215, H - 45, 30, 30);
}
