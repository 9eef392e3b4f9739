/*
 * Shows the ring modulator's parameters as sliders held in parameter order, beside a scope and a
 * wave graph. A click on a stage button writes that stage's enable parameter and greys or wakes
 * its three knobs at once. In the other direction, a change message from the processor or the wave
 * selector leads to refreshUI(), which sets buttons and knobs from the parameters. Both directions
 * and the layout go through stages(), which ties each button to the index of its enable parameter.
 */
#include "effects/time/RingModUI.h"
#include "effects/time/RingModProcessor.h"
#include "parameters/ParameterSetup.h"

RingModUI::RingModUI (RingModProcessor& p) : waveGraph (p.lfo.generator), scope (p), processor (p)
{
    getProperties().set ("miniview", true);
    addAndMakeVisible (waveGraph);
    waveGraph.linkXY (processor.getControlParameter (RingModProcessor::freqIndex), processor.getControlParameter (RingModProcessor::mixIndex));
    waveGraph.waveSelector.addChangeListener (this);
    addAndMakeVisible (scope);

    const std::pair<juce::TextButton*, juce::Colour> buttons[] = {
        { &flangerButton, juce::Colours::darkred }, { &chorusButton, juce::Colours::darkgreen }, { &filterButton, juce::Colours::darkblue }
    };
    for (auto& [button, colour] : buttons)
    {
        addAndMakeVisible (button);
        // 3 joins JUCE's left and right connected-edge flags, so the three buttons draw as one
        // continuous row.
        button->setConnectedEdges (3);
        // The button flips its own state before the listener is called, so buttonClicked() reads
        // the new state.
        button->setClickingTogglesState (true);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, colour);
        // The same colour for on and off keeps each stage recognisable by its hue in either state.
        button->setColour (juce::TextButton::buttonOnColourId, colour);
    }

    // Every parameter gets a slider, even those that resized() does not place, so that array
    // positions and parameter indices agree.
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        s->style = 7;
        addAndMakeVisible (s);
        s->refreshLabel();
    }
    // The button above each column already names the stage, so "Flanger Mix" can shrink to "Mix".
    const std::pair<int, const char*> shortNames[] = {
        { RingModProcessor::flangerMixIndex, "Mix" },
        { RingModProcessor::flangerFreqIndex, "Freq" },
        { RingModProcessor::flangerFeedbackIndex, "Feedback" },
        { RingModProcessor::chorusMixIndex, "Mix" },
        { RingModProcessor::chorusFreqIndex, "Freq" },
        { RingModProcessor::chorusDepthIndex, "Depth" },
        { RingModProcessor::filterMixIndex, "Mix" },
        { RingModProcessor::filterFreqIndex, "Freq" },
        { RingModProcessor::filterResIndex, "Res" },
    };
    for (auto& [index, name] : shortNames)
        if (sliders[index]->getName() != name)
        {
            sliders[index]->setName (name);
            sliders[index]->refreshLabel();
        }

    processor.addChangeListener (this);
    refreshUI();
    // Exactly the smallest size that gets the full layout; set last because resized() needs the
    // sliders.
    setSize (620, 400);
}

RingModUI::~RingModUI()
{
    processor.removeChangeListener (this);
    waveGraph.waveSelector.removeChangeListener (this);
}

// Relies on the processor listing a stage's three knobs directly after its switch: for the chorus,
// switch 11 and knobs 12 to 14.
std::array<RingModUI::StageControls, 3> RingModUI::stages() noexcept
{
    return { StageControls { &flangerButton, RingModProcessor::flangerEnableIndex },
             StageControls { &chorusButton, RingModProcessor::chorusEnableIndex },
             StageControls { &filterButton, RingModProcessor::filterEnableIndex } };
}

void RingModUI::refreshUI()
{
    waveGraph.refreshUI();
    for (const auto& stage : stages())
    {
        const bool on = ParameterSetup::valueOf (*processor.getControlParameter (stage.enableIndex)) != 0.0f;
        // Without dontSendNotification this would call buttonClicked() and write the parameter
        // straight back.
        stage.button->setToggleState (on, juce::dontSendNotification);
        for (int k = 1; k <= 3; ++k)
            sliders[stage.enableIndex + k]->setEnabled (on);
    }
}

void RingModUI::buttonClicked (juce::Button* button)
{
    for (const auto& stage : stages())
        if (stage.button == button)
        {
            const bool on = button->getToggleState();
            processor.getControlParameter (stage.enableIndex)->updateValue (on ? 1.0f : 0.0f, true, 0.0);
            for (int k = 1; k <= 3; ++k)
                sliders[stage.enableIndex + k]->setEnabled (on);
        }
}

void RingModUI::changeListenerCallback (juce::ChangeBroadcaster*) { refreshUI(); }

void RingModUI::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 620 || h < 400)
    {
        scope.setBounds (getLocalBounds());
        // The other components keep their earlier bounds, so the scope must be in front to cover
        // them; false leaves the keyboard focus alone.
        scope.toFront (false);
        return;
    }

    sliders[RingModProcessor::mixIndex]->setBounds (0, 0, 13, h - 13);
    // At 620 x 400 the scope is 413 x 387 and ends at x = 426, leaving 190 pixels for the
    // right-hand column after a gap of 4.
    scope.setBounds (13, 0, 2 * w / 3, h - 13);
    sliders[RingModProcessor::freqIndex]->setBounds (13, h - 13, scope.getWidth(), 13);

    const int r = scope.getRight();
    waveGraph.setBounds (r + 4, 0, w - r - 4, h / 4);
    const int g = waveGraph.getBottom();
    const int q = (w - r - 8) / 2;
    sliders[RingModProcessor::warpIndex]->setBounds (r + 4, g, q, 20);
    sliders[RingModProcessor::phaseIndex]->setBounds (r + 4 + q, g, q, 20);
    sliders[RingModProcessor::toneIndex]->setBounds (r + 4, g + 22, q, 20);
    sliders[RingModProcessor::toneDepthIndex]->setBounds (r + 4 + q, g + 22, q, 20);

    const int b = (w - r - 4) / 3;
    const int top = sliders[RingModProcessor::toneDepthIndex]->getBottom() + 8;
    // Splits what is left below the buttons among three knobs: at 400 high, top is 150 and s is
    // 230 / 3 = 76, so the last knob ends at 398.
    const int s = (h - (top + 20)) / 3;
    int column = 0;
    for (const auto& stage : stages())
    {
        const int x = r + 4 + column * b;
        stage.button->setBounds (x, top, b, 20);
        // The + 1 steps over the switch's own slider, whose place the button takes.
        for (int k = 0; k < 3; ++k)
            sliders[stage.enableIndex + 1 + k]->setBounds (x, top + 20 + k * s, b, s);
        ++column;
    }
}
