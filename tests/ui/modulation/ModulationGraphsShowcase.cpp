#include "engine/SamplePlayer.h"
#include "../../ShowcaseWindow.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/MidiMonitor.h"
#include "ui/modulation/ModSlider.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/StyleSheet.h"
#include "ProductHarness.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <iostream>

namespace
{
/** The focused player's control list, as the player's chain offers it; "ADSR" builds the
    envelope panel on the player's own envelope. The other panels belong to the looper editor. */
class PlayerControls : public EffectsHost
{
public:
    explicit PlayerControls (ADSR_Generator& e) : envelope (e) {}
    juce::StringArray getListOfControls() override
    {
        return { "Mixing", "Transport", "Tempo & Key", "Cues", "Loop Roll", "Effects Rack", "Automation", "ADSR" };
    }
    juce::Component* createCustomControl (int index) override
    {
        return index == 7 ? new ADSR_ControlUI (&envelope) : nullptr;
    }

private:
    ADSR_Generator& envelope;
};

/** A picture like the effect pads': a lit curve under the handle. */
class PadGraph : public XY_Graph
{
public:
    void refreshGraph() override
    {
        refreshColors();
        juce::Graphics g (graphImage);
        juce::Path curve;
        const float w = (float) getWidth(), h = (float) getHeight();
        curve.startNewSubPath (0.0f, h * 0.8f);
        curve.cubicTo (w * 0.3f, h * 0.8f, w * 0.4f, h * 0.2f, w, h * 0.25f);
        g.setColour (findColour (StyleSheet::accentColourId).withAlpha (0.8f));
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }
};

/** Moves the showcase's sources the way the audio thread would. */
struct Animator : juce::Timer
{
    std::function<void()> step;
    void timerCallback() override { step(); }
};
}   // namespace

// Not a check: it holds the product's editor on the display with the focused player's control
// tile and the modulation graphs around it, for a screenshot taken from outside. The script
// clicks the tile's "ADSR" button (its screen centre is printed) as a user would.
TEST (ModulationGraphsShowcase, DISABLED_HoldsTheSceneOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);

    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 20, 20 });

    auto* looper = dynamic_cast<VarnockProcessor*> (&harness.get());
    ADSR_Generator spare;
    ADSR_Generator& envelope = looper != nullptr && looper->players[0] != nullptr ? looper->players[0]->envelope : spare;
    envelope.prepareForRate (48000.0);
    // A shape the user might dial in, so that every section and the marker show.
    envelope.attackParam.setParamValue (300.0f);
    envelope.decayParam.setParamValue (400.0f);
    envelope.sustainParam.setParamValue (-9.0f);
    envelope.releaseParam.setParamValue (700.0f);
    envelope.attackSlopeParam.updateValue (0.35f, false, 0.0);
    envelope.releaseSlopeParam.updateValue (0.7f, false, 0.0);
    envelope.refreshAllParams();

    PlayerControls chain (envelope);
    ControlsContainer tile (&chain);
    editor->addAndMakeVisible (tile);
    tile.setBounds (30, 80, 300, 200);

    auto generator = std::make_shared<WaveGenerator>();
    generator->setWaveType (WaveGenerator::Triangle);
    generator->angleIncrement = 0.0004f;
    WaveGeneratorGraph wave (generator);
    auto amp = std::make_unique<MidiParam> ("Amp", juce::NormalisableRange<float> (0.0f, 1.0f));
    amp->updateValue (0.8f, false, 0.0);
    wave.linkXY (amp.get(), amp.get());
    editor->addAndMakeVisible (wave);
    wave.setBounds (350, 80, 300, 140);

    MidiParam x ("Cutoff", { 0.0f, 1.0f }), y ("Resonance", { 0.0f, 1.0f });
    x.updateValue (0.35f, false, 0.0);
    y.updateValue (0.55f, false, 0.0);
    x.getValueObject()->mod_scalars.add (0.5f);
    x.getValueObject()->modColour = juce::Colours::orange;
    y.getValueObject()->modColour = juce::Colours::orange;
    PadGraph pad;
    pad.linkXY (&x, &y);
    editor->addAndMakeVisible (pad);
    pad.setBounds (350, 240, 300, 170);

    juce::ReferenceCountedObjectPtr<AutoMod> lfo (new AutoMod());
    lfo->colour = juce::Colours::orange;
    ModSlider depth (lfo);
    depth.setValue (50.0, juce::dontSendNotification);
    editor->addAndMakeVisible (depth);
    depth.setBounds (660, 240, 30, 170);

    juce::SharedResourcePointer<MySharedData> shared;
    for (const auto& m : { juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::controllerEvent (3, 7, 90),
                           juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::controllerEvent (3, 74, 40) })
        shared->midiHistory.add (m.getRawData(), m.getRawDataSize(), 0);
    MidiMonitor monitor;
    monitor.selectedMessage = juce::MidiMessage::controllerEvent (3, 7, 1);
    editor->addAndMakeVisible (monitor);
    monitor.setBounds (30, 300, 300, 205);

    double t = 0.0;
    int sustainSteps = 0;
    Animator animator;
    animator.step = [&] {
        t += 0.03;
        generator->currentAngle = (float) std::fmod (t * 2.0, juce::MathConstants<double>::twoPi);
        const float swing = (float) std::sin (t * 1.3);
        x.getValueObject()->modOffset = 0.25f * swing;
        lfo->output = swing;
        // The envelope loops: a new attack whenever it falls idle, a release after a second of sustain.
        const auto phase = envelope.phase.load();
        sustainSteps = phase == ADSR_Generator::sustain ? sustainSteps + 1 : 0;
        if (phase == ADSR_Generator::idle)
            envelope.trigger();
        else if (sustainSteps > 30)
            envelope.releaseFromCurrentLevel();
        envelope.getValueAfter (1440);
    };
    animator.startTimerHz (30);

    testing_helpers::runMessageLoopFor (300);
    if (auto* adsrButton = tile.getControlButtons()[7])
    {
        const auto centre = adsrButton->getScreenBounds().getCentre();
        std::cout << "ADSR button at " << centre.x << " " << centre.y << std::endl;
    }

    const int seconds = testing_helpers::showcaseSeconds();
    testing_helpers::runMessageLoopFor (seconds * 1000);
    animator.stopTimer();
    tile.clearUI();
}
