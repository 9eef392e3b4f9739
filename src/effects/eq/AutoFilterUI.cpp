/*
 * Builds a slider for each filter parameter, a response graph and a modulation panel, and keeps
 * them in step with the filter. A change message from the filter re-links the graph, then updates
 * slider names and redoes the layout, so the gain's enabled state is read afresh each time.
 * Sliders and parameters share one index, which the layout and the renaming both rely on.
 */
#include "effects/eq/AutoFilterUI.h"
#include "effects/eq/AutoFilterProcessor.h"

AutoFilterUI::AutoFilterUI (AutoFilterProcessor* f) : filter (f), modPanel (f, AutoFilterProcessor::freqIndex)
{
    setName ("filter control");
    getProperties().set ("miniview", true);
    addAndMakeVisible (modPanel);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    for (int i = 0; i < filter->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (filter->getControlParameter (i))));

    graph = std::make_unique<FilterGraph> (filter);
    addAndMakeVisible (*graph);
    graph->typeBox.setVisible (true);
    graph->typeBox.toFront (false);
    graph->fadeSelectors = true;
    graph->refreshUI();
    graph->linkXY (filter->getControlParameter (AutoFilterProcessor::freqIndex), filter->getControlParameter (AutoFilterProcessor::resIndex));

    filter->addChangeListener (this);
    setSize (550, 420);
    refreshUI();
}

AutoFilterUI::~AutoFilterUI()
{
    // Unregisters first, so the filter holds no pointer to an editor whose sliders and graph are
    // going.
    filter->removeChangeListener (this);
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
    graph.reset();
}

void AutoFilterUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* gain = filter->getControlParameter (AutoFilterProcessor::gainIndex);
    graph->linkXY (filter->getControlParameter (AutoFilterProcessor::freqIndex),
                   gain->isEnabled() ? gain : filter->getControlParameter (AutoFilterProcessor::resIndex));
    refreshUI();
}

void AutoFilterUI::refreshUI()
{
    for (int i = 0; i < sliders.size(); ++i)
    {
        const auto name = filter->getControlParameter (i)->getName (10);
        if (name != sliders[i]->getName())
        {
            sliders[i]->setName (name);
            sliders[i]->refreshLabel();
        }
    }
    // Called directly because the gain can be enabled or disabled without a size change, which
    // alone would not trigger a layout.
    resized();
}

void AutoFilterUI::resized()
{
    const int W = getWidth(), H = getHeight();
    if (graph == nullptr)
        return;
    if (H < 400 || W < 400)
    {
        graph->setBounds (0, 0, W, H);
        // The sliders and the panel keep their old bounds, so the graph must be in front to cover
        // them.
        graph->toFront (false);
        return;
    }
    graph->setBounds (0, 0, W - 30, (int) (H * 0.45));
    if (sliders.size() <= AutoFilterProcessor::gainIndex)
        return;

    sliders[AutoFilterProcessor::mixIndex]->setBounds (W - 25, 4, 20, (int) (H * 0.45 - 8));
    const bool withGain = filter->getControlParameter (AutoFilterProcessor::gainIndex)->isEnabled();
    sliders[AutoFilterProcessor::gainIndex]->setVisible (withGain);

    const int y = graph->getBottom(), x = graph->getX(), half = graph->getWidth() / 2;
    auto* freq = sliders[AutoFilterProcessor::freqIndex];
    if (withGain)
    {
        // At 550 wide the graph is 520 and half is 260, so each slider is 173 wide, at x = 0, 173
        // and 346.
        const int w = (int) (2.0 * half / 3.0);
        freq->setBounds (x, y, w, 17);
        sliders[AutoFilterProcessor::resIndex]->setBounds ((int) (x + 2.0 * half / 3.0), y, w, 17);
        sliders[AutoFilterProcessor::gainIndex]->setBounds ((int) (x + 4.0 * half / 3.0), y, w, 17);
    }
    else
    {
        freq->setBounds (x, y, half, 17);
        sliders[AutoFilterProcessor::resIndex]->setBounds (x + half, y, half, 17);
    }
    const int top = freq->getBottom() + 4;
    modPanel.setBounds (0, top, W, H - top);
    // Undoes the stacking left by the small layout, which puts the graph in front.
    modPanel.toFront (false);
}
