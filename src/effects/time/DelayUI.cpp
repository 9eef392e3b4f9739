/*
 * Builds the Delay's controls from the processor's parameters and lays them out as two equal
 * columns, one per echo line, with the dry and wet knobs upright at the right edge. Knobs are
 * created in parameter order, so lineParam finds a line's knob just as it finds its parameter. A
 * change message from the processor re-links the filter views and repeats the layout, because both
 * depend on whether a line's filter gain is enabled.
 */
#include "effects/time/DelayUI.h"
#include "effects/time/DelayProcessor.h"
#include "parameters/WaveGenAutomator.h"

// The suffix goes first, then the prefix: "LFO Amt 2" becomes "LFO Amt" and then "Amt". Both
// lines' knobs thus share a label, and their column tells them apart.
juce::String DelayUI::labelFor (juce::String name)
{
    if (name.endsWith (" 1") || name.endsWith (" 2"))
        name = name.dropLastCharacters (2);
    if (name.startsWith ("LFO "))
        name = name.substring (4);
    return name;
}

DelayUI::DelayUI (DelayProcessor& p) : processor (p)
{
    // A knob's place in the array must stay its parameter's index, since resized looks knobs up by
    // that index.
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* param = processor.getMidiParam (i);
        auto* knob = sliders.add (new TW_Slider (param));
        const auto label = labelFor (param->name);
        if (label != knob->getName())
        {
            knob->setName (label);
            knob->refreshLabel();
        }
        addAndMakeVisible (knob);
    }

    for (int line = 0; line < processor.lines.size(); ++line)
    {
        auto* graph = filterGraphs.add (new FilterGraph (&processor.lines[line]->filter));
        addAndMakeVisible (graph);
        graph->typeBox.setVisible (true);
        graph->typeBox.toFront (false);
        graph->refreshUI();

        // Slot N holds line N's LFO from the processor's construction on.
        std::shared_ptr<WaveGenerator> generator;
        // The cast gives null for an empty slot or another kind of modulator. The view is added
        // all the same, so that waveGraphs keeps one entry per line for resized to index.
        if (auto* lfo = dynamic_cast<WaveGenAutomator*> (processor.mods.getMod (line).get()))
            generator = lfo->generator;
        auto* wave = waveGraphs.add (new WaveGeneratorGraph (generator));
        wave->linkXY (processor.getMidiParam (DelayProcessor::lineParam (line, DelayProcessor::lfoFreqK)),
                      processor.getMidiParam (DelayProcessor::lineParam (line, DelayProcessor::lfoAmtK)));
        addAndMakeVisible (wave);
        wave->refreshUI();
        wave->waveSelector.setVisible (true);
    }
    linkFilterGraphs();

    processor.addChangeListener (this);
    // Setting the size runs resized, so it comes after the knobs and views exist.
    setSize (750, 400);
}

DelayUI::~DelayUI()
{
    // Unregistering comes first, so no change message can reach views that are being deleted.
    processor.removeChangeListener (this);
    waveGraphs.clear();
    filterGraphs.clear();
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void DelayUI::linkFilterGraphs()
{
    for (int line = 0; line < filterGraphs.size(); ++line)
    {
        auto* filterGain = processor.getMidiParam (DelayProcessor::lineParam (line, DelayProcessor::filterGainK));
        // The vertical axis drives the filter gain where that parameter is enabled, and the
        // resonance otherwise.
        auto* y = filterGain->isEnabled() ? filterGain : processor.getMidiParam (DelayProcessor::lineParam (line, DelayProcessor::resK));
        filterGraphs[line]->linkXY (processor.getMidiParam (DelayProcessor::lineParam (line, DelayProcessor::sweepK)), y);
    }
}

void DelayUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    linkFilterGraphs();
    // The size has not changed, so the layout must be asked for: the filter gain knob may have to
    // appear or vanish.
    resized();
}

void DelayUI::resized()
{
    const int W = getWidth(), H = getHeight();
    // lineParam (2, 0) is 3 + 2 * 12 = 27, the number of knobs the indexing below needs.
    if (W < 100 || H < 200 || sliders.size() < DelayProcessor::lineParam (2, 0))
        return;

    // At 750 x 400 this gives u = 175, r = 20, e = 43 and q = 87. A column is 2 * u = 350 wide,
    // and the second starts at 354.
    const int u = (W - 50) / 4, r = juce::jmin (H / 12, 20), e = (W - 50) / 16, q = (W - 50) / 8;
    auto slider = [this] (int line, int k) { return sliders[DelayProcessor::lineParam (line, k)]; };

    for (int line = 0; line < DelayProcessor::numLines; ++line)
    {
        using P = DelayProcessor;
        const int x = line == 0 ? 0 : (int) ((W - 50 - 8) * 0.5 + 8);
        slider (line, P::gainK)->setBounds (x, 0, u, r);
        slider (line, P::feedbackK)->setBounds (x + u, 0, u, r);
        slider (line, P::panK)->setBounds (x, r, u, r);
        slider (line, P::timeK)->setBounds (x + u, r, u, r);

        const juce::Rectangle<int> graph (x, 2 * r, 2 * u, H - 6 * r);
        filterGraphs[line]->setBounds (graph);

        const int rowY = graph.getBottom();
        auto* gainKnob = slider (line, P::filterGainK);
        // With filter gain the row is split in three, 116 pixels each at the default width;
        // without it, sweep and resonance take half each.
        if (processor.getMidiParam (P::lineParam (line, P::filterGainK))->isEnabled())
        {
            gainKnob->setVisible (true);
            slider (line, P::sweepK)->setBounds (x, rowY, 2 * u / 3, r);
            slider (line, P::resK)->setBounds (x + 2 * u / 3, rowY, 2 * u / 3, r);
            gainKnob->setBounds (x + 4 * u / 3, rowY, 2 * u / 3, r);
        }
        else
        {
            gainKnob->setVisible (false);
            slider (line, P::sweepK)->setBounds (x, rowY, u, r);
            slider (line, P::resK)->setBounds (x + u, rowY, u, r);
        }

        // The LFO's four knobs flank the place of its wave view.
        const juce::Rectangle<int> wave (x + q, rowY + r + 8, u, 50);
        waveGraphs[line]->setBounds (wave);
        slider (line, P::lfoFreqK)->setBounds (x, wave.getY(), e, wave.getHeight());
        slider (line, P::lfoAmtK)->setBounds (x + e, wave.getY(), e, wave.getHeight());
        slider (line, P::lfoSkewK)->setBounds (wave.getRight(), wave.getY(), e, wave.getHeight());
        slider (line, P::lfoOffsetK)->setBounds (wave.getRight() + e, wave.getY(), e, wave.getHeight());
    }

    const auto first = filterGraphs[0]->getBounds();
    // Parameter 2 is the dry level and parameter 1 the wet level; both knobs take the height of
    // the filter view.
    sliders[2]->setBounds (W - 42, first.getY(), 20, first.getHeight());
    sliders[1]->setBounds (W - 22, first.getY(), 20, first.getHeight());
}
