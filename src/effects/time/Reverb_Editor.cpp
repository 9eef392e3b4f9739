/*
 * Builds one knob per control parameter up to lfoSkewIndex, adds the filter and LFO graphs and
 * lays them out from the window size. The filter's on/off parameter decides whether the graphs are
 * greyed: a click on the switch, a change message from the processor and one from the parameter
 * all end in refreshEnabling(), which reads that parameter afresh. The LFO graph exists only when
 * the processor has an LFO, so each use tests for null.
 */
#include "effects/time/Reverb_Editor.h"
#include "effects/time/ReverbProcessor.h"
#include "parameters/WaveGenAutomator.h"

Reverb_Editor::Reverb_Editor (ReverbProcessor& p)
    : filterGraph (&p.filter), filterSwitch (&p.filter.enabledParam), processor (p)
{
    for (int i = 0; i <= ReverbProcessor::lfoSkewIndex; ++i)
    {
        auto* param = processor.getControlParameter (i);
        auto* s = sliders.add (new TW_Slider (param));
        addAndMakeVisible (s);
        // A missing parameter still gets its slider, so a slider's place in the array stays equal
        // to its parameter index, as resized() needs.
        if (param != nullptr && s->getName() != param->getName (100))
            s->setName (param->getName (100));
        s->refreshLabel();
    }

    if (processor.lfo != nullptr)
    {
        lfoGraph = std::make_unique<WaveGeneratorGraph> (processor.lfo->generator);
        lfoGraph->linkXY (processor.getControlParameter (ReverbProcessor::lfoFreqIndex),
                          processor.getControlParameter (ReverbProcessor::lfoAmpIndex));
        addAndMakeVisible (*lfoGraph);
    }
    addAndMakeVisible (filterGraph);
    addAndMakeVisible (filterSwitch);
    filterSwitch.onClick = [this] { refreshEnabling(); };
    addAndMakeVisible (freezeButton);
    freezeButton.setClickingTogglesState (true);

    processor.addChangeListener (this);
    processor.filter.enabledParam.addChangeListener (this);
    // resized() dereferences sliders by index, so the size is set only once they exist.
    setSize (800, 400);
    setSize (400, 200);
    refreshEnabling();
}

Reverb_Editor::~Reverb_Editor()
{
    // Broadcasters keep plain pointers to their listeners, so both registrations made in the
    // constructor must be undone here.
    processor.filter.enabledParam.removeChangeListener (this);
    processor.removeChangeListener (this);
}

void Reverb_Editor::refreshEnabling()
{
    const bool on = processor.filter.enabledParam.getValueObject()->value.load() != 0.0f;
    filterGraph.setEnabled (on);
    if (lfoGraph != nullptr)
        lfoGraph->setEnabled (on);
}

void Reverb_Editor::changeListenerCallback (juce::ChangeBroadcaster*) { refreshEnabling(); }

void Reverb_Editor::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 400 x 200, s is 66 and q is 50: the pre-delay knob spans 132 to 198, the graphs start at
    // 202, and the bottom knob row takes the last 50 pixels.
    const int s = h / 3, q = h / 4;
    const auto knob = [&] (int index, float x, float y, int size) { sliders[index]->setBounds ((int) x, (int) y, size, size); };
    knob (ReverbProcessor::mixIndex, 0.5f * s, 0.0f, s);
    knob (ReverbProcessor::sizeIndex, 1.5f * s, 0.0f, s);
    knob (ReverbProcessor::widthIndex, 0.0f, 0.9f * s, s);
    knob (ReverbProcessor::dampingIndex, (float) s, 0.9f * s, s);
    knob (ReverbProcessor::preDelayIndex, 2.0f * s, 0.9f * s, s);
    knob (ReverbProcessor::filterFreqIndex, 0.0f, (float) (h - q), q);
    knob (ReverbProcessor::filterResIndex, (float) q, (float) (h - q), q);
    knob (ReverbProcessor::lfoFreqIndex, 2.0f * q, (float) (h - q), q);
    knob (ReverbProcessor::lfoAmpIndex, 3.0f * q, (float) (h - q), q);
    filterSwitch.setBounds (0, 3 * h / 4 - 15, 15, 15);

    // Read back from the pre-delay knob, which therefore has to be placed before the graphs.
    const int x0 = sliders[ReverbProcessor::preDelayIndex]->getRight() + 4;
    filterGraph.setBounds (x0, 0, w - x0, 3 * h / 4);
    if (lfoGraph != nullptr)
        lfoGraph->setBounds (x0, filterGraph.getBottom(), w - x0, h / 4);
    freezeButton.setBounds (x0, 20, w / 2, 20);
    freezeButton.setVisible (false);
}

void Reverb_Editor::paint (juce::Graphics& g)
{
    const auto sw = filterSwitch.getBounds();
    // The bar ends 2 pixels short of the filter graph; jmax keeps its width from going negative
    // when the graph lies further left.
    const juce::Rectangle<int> bar (sw.getX(), sw.getY(), juce::jmax (0, filterGraph.getX() - 2 - sw.getX()), sw.getHeight());
    g.setColour (juce::Colours::slategrey.withAlpha ((juce::uint8) 0x40));
    g.fillRect (bar);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xa8));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Filter", bar, juce::Justification::centred);
}
