/*
 * Lays out a row of effect panels over one chain and rebinds them on each change message from the
 * shared handle, which the rack listens to from construction until its destructor begins.
 */
#include "effectshost/EffectsRack.h"

EffectsRack::EffectsRack (EffectsHost* chain)
    : handle (new EffectsReferencer (chain))
{
    setName ("Effects Rack");
    setComponentID ("Control5");
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    for (int i = 0; i < numColumns; ++i)
        addAndMakeVisible (panels.add (new EffectPanel (chain->getPluginRef (i))));

    handle->addChangeListener (this);
    refreshUI();
    setSize (400, 200);
}

EffectsRack::~EffectsRack()
{
    handle->removeChangeListener (this);
    while (! panels.isEmpty())
        panels.removeLast();
}

void EffectsRack::refreshUI()
{
    auto* chain = handle->getHost();
    if (chain == nullptr)
        return;
    for (int i = panels.size(); --i >= 0;)
    {
        if (auto slot = chain->getPluginRef (i))
            panels[i]->setSlot (slot);
        panels[i]->refreshUI();
    }
}

void EffectsRack::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == handle.get())
        refreshUI();
}

void EffectsRack::resized()
{
    // The left edge is computed in float and then truncated, so rounding does not add up: at width
    // 402 the step is 100.5, giving edges 0, 100, 201 and 301, each panel 100 wide.
    const float pw = (float) getWidth() / (float) juce::jmax (1, panels.size());
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setBounds ((int) ((float) i * pw), 0, (int) pw, getHeight());
}
