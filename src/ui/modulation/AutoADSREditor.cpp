/*
 * Lays out the envelope graph, its knobs and the trigger meter, all bound to one generator. The
 * meter's timer repaints it to show the levels the audio thread works with, and a drag on it
 * writes the trigger level straight to the generator. The editor's paint hands its colours on to
 * the meter.
 */
#include "ui/modulation/AutoADSREditor.h"
#include "parameters/ADSR_Generator.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

// The generator must not be null: the initialisers take the addresses of its parameters.
AutoADSREditor::AutoADSREditor (ADSR_Generator* g)
    : AutoModEditor (g), generator (g), graph (g), attack (&g->attackParam), decay (&g->decayParam), sustain (&g->sustainParam),
      release (&g->releaseParam), attackSlope (&g->attackSlopeParam), decaySlope (&g->decaySlopeParam),
      releaseSlope (&g->releaseSlopeParam), syncSlider (&g->sync), trigger (g)
{
    addAndMakeVisible (graph);
    for (auto* s : { &attack, &decay, &sustain, &release, &attackSlope, &decaySlope, &releaseSlope, &syncSlider })
        addAndMakeVisible (s);
    addAndMakeVisible (trigger);
}

AutoADSREditor::~AutoADSREditor() = default;

void AutoADSREditor::resized()
{
    const int W = getWidth(), H = getHeight();
    trigger.setBounds (0, 22, 20, juce::jmax (0, H - 40));
    graph.setBounds (40, 0, juce::jmax (0, W - 64), H / 2);
    int x = 40;
    for (auto* s : { &attack, &decay, &sustain, &release })
    {
        s->setBounds (x, H / 2 + 4, 50, 50);
        x += 50;
    }
    // Centres each 24 pixel slope knob under its 50 pixel time knob, (50 - 24) / 2 = 13. It reads
    // the bounds set by the loop above and so has to follow it.
    for (auto [slope, above] : { std::pair { &attackSlope, &attack }, { &decaySlope, &decay }, { &releaseSlope, &release } })
        slope->setBounds (above->getX() + 13, above->getBottom() + 4, 24, 24);
    // Where the follower's editor keeps its own "Sync".
    syncSlider.setBounds (3 * W / 4, 3 * H / 4 - 20, 40, 40);
}

void AutoADSREditor::paint (juce::Graphics& g)
{
    // The colours must be refreshed before they are copied, or the meter would get the previous
    // ones.
    refreshColors();
    copyAllExplicitColoursTo (trigger);
    g.setColour (findColour (10006));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.drawText ("Hit", 0, 0, trigger.getWidth(), 20, juce::Justification::centred);
}

AutoADSREditor::TriggerLevel::TriggerLevel (ADSR_Generator* g) : generator (g)
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    onValueChange = [this] {
        // Lets just the user's own drag reach the generator; other value changes are ignored.
        if (! isHeld())
            return;
        const double p = valueToProportionOfLength (getValue());
        // The slider's travel maps linearly to -60..0 dB: the middle gives -30 dB, a gain of about
        // 0.032.
        const double db = 60.0 * p - 60.0;
        generator->triggerLevel = db <= -100.0 ? 0.0f : (float) std::pow (10.0, db / 20.0);
        repaint();
    };
    // Repaints 20 times a second, since nothing here announces a change of the input level.
    startTimer (50);
}

AutoADSREditor::TriggerLevel::~TriggerLevel() { stopTimer(); }

void AutoADSREditor::TriggerLevel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (10034));
    const float a = juce::jlimit (0.0f, 1.0f, modkit::meterFraction (generator->inputLevel.load()));
    g.setColour (findColour (10020).withAlpha ((juce::uint8) 0xa8));
    g.fillRect (0.0f, (1.0f - a) * h, w, a * h);

    const float t = modkit::meterFraction (generator->triggerLevel.load());
    // A level outside the meter's range pins the line to the bottom or top edge. A fraction of
    // 0.25 at height 160 puts it at y = 120.
    const float y = t < 0.0f ? h : (t > 1.0f ? 0.0f : (1.0f - t) * h);
    g.setColour (findColour (10006));
    g.drawLine (2.0f, y, w - 2.0f, y, 4.5f);
    paintShine (g, this);
}
