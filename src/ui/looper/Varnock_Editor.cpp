/*
 * Assembles the looper's editor from its child views and keeps one pad for each of the processor's
 * players. The constructor builds the children, then registers for the processor's change messages
 * and sets the size last, because layout uses the children without null tests. When a change
 * message finds the number of players altered, pads are added or removed and the rest re-pointed;
 * the details row is then updated and everything laid out again. The header readout works apart
 * from this, polling the focused loop on its own timer.
 */
#include "ui/looper/Varnock_Editor.h"
#include "effectshost/EffectsHost.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"

Varnock_Editor::Varnock_Editor (VarnockProcessor* p)
    : processor (p)
{
    setName ("Container");

    for (int i = 0; i < processor->players.size(); ++i)
        addPad (i);

    loopSpaceDisplay = std::make_unique<LoopSpaceDisplay> (processor);
    addAndMakeVisible (*loopSpaceDisplay);

    detailsRow = std::make_unique<PadDetailsRow>();
    if (auto* focused = sharedData->focusedEffectsHost.get())
        detailsRow->setEffectsHost (focused);
    addAndMakeVisible (*detailsRow);

    controlPanel = std::make_unique<VarnControlPanel> (processor);
    addAndMakeVisible (*controlPanel);

    buildHeaderItems();

    processor->addChangeListener (this);
    // Calls resized() at once, so the display, panel and details row must exist by now.
    setSize (750, 550);
}

Varnock_Editor::~Varnock_Editor()
{
    // Unregisters first, so that no change message can reach the callback once the children are
    // gone.
    processor->removeChangeListener (this);
    pads.clear (true);
    controlPanel = nullptr;
    detailsRow = nullptr;
    loopSpaceDisplay = nullptr;
}

void Varnock_Editor::buildHeaderItems()
{
    // Made visible here: the frame header lays them out but leaves their visibility alone.
    for (auto* label : { &inLabel, &outLabel })
    {
        // The label's name, "in" or "out", doubles as its id.
        label->setComponentID (label->getName());
        label->setFont (juce::Font (11.0f, juce::Font::italic));
        label->setJustificationType (juce::Justification::centredRight);
        label->setSize (22, 21);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }
    inMeter = std::make_unique<AudioLevelIndicator> (&processor->inNode, "");
    outMeter = std::make_unique<AudioLevelIndicator> (&processor->outNode, "");
    inMeter->setComponentID ("inMeter");
    outMeter->setComponentID ("outMeter");
    headerDisplay = std::make_unique<HeaderDisplay> (*processor);
    headerDisplay->setComponentID ("headerDisplay");

    for (auto* meter : { inMeter.get(), outMeter.get() })
    {
        meter->setSize (30, 21);
        addChildComponent (*meter);
    }
    headerDisplay->setSize (90, 21);
    addChildComponent (*headerDisplay);
}

SamplePlayer* Varnock_Editor::fetchPlayer (int index) const
{
    // The lock covers the lookup only; the returned pointer is used after it has been released.
    const juce::ScopedLock sl (processor->players.getLock());
    return processor->players[index];
}

void Varnock_Editor::addPad (int index)
{
    // Appends, so index must equal the current pad count for pad i to stay on player i. The new
    // pad has no bounds until resized() runs.
    auto* pad = pads.add (new SamplerPad (fetchPlayer (index)));
    addAndMakeVisible (pad);
}

void Varnock_Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void Varnock_Editor::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 750 x 550 the display is 500 x 366, the panel takes the remaining 250 px and the details
    // row starts at y = 366.
    loopSpaceDisplay->setBounds (0, 0, (2 * w) / 3, (2 * h) / 3);
    // Raised before the pads, which are raised after it in the loop below and so stay on top of
    // it. False leaves the keyboard focus alone.
    loopSpaceDisplay->toFront (false);

    const auto display = loopSpaceDisplay->getBounds();
    controlPanel->setBounds (display.getRight(), display.getY(), w - display.getRight(), (2 * h) / 3);

    for (int i = 0; i < pads.size(); ++i)
    {
        pads[i]->setBounds (display.getX() + 4 + padSize * i, display.getBottom() - 4 - padSize, padSize, padSize);
        pads[i]->toFront (false);
    }

    detailsRow->setBounds (0, (2 * h) / 3, w, (int) ((float) h / 3.0f));
}

void Varnock_Editor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const int n = pads.size();
    const int m = processor->players.size();

    if (n < m)
    {
        // The pad list grows inside the loop. From 2 pads to 4 players, 0 and 1 are re-pointed,
        // then 2 and 3 each equal the current pad count and are added.
        for (int i = 0; i < processor->players.size(); ++i)
        {
            if (i == pads.size())
                addPad (i);
            else
                pads[i]->setPlayer (fetchPlayer (i));
        }
    }
    else if (n > m)
    {
        // Runs backwards because a removal shifts the later pads down. The pads that stay are
        // re-pointed too, since the deleted player may have come from the middle of the list.
        for (int i = n - 1; i >= 0; --i)
        {
            if (i >= processor->players.size())
                pads.remove (i, true);
            else
                pads[i]->setPlayer (fetchPlayer (i));
        }
    }

    // A deleted player takes its chain along; its tiles must not outlive it, lock or not.
    detailsRow->clearIfChainGone();
    // Without a focused chain the row keeps what it has after the check above.
    if (auto* focused = sharedData->focusedEffectsHost.get())
        detailsRow->setEffectsHost (focused);

    // Called directly because the editor's size has not changed, yet new pads still need bounds.
    resized();
}

//==============================================================================
Varnock_Editor::HeaderDisplay::HeaderDisplay (VarnockProcessor& p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    setInterceptsMouseClicks (false, false);
    startTimer (200);
}

void Varnock_Editor::HeaderDisplay::timerCallback()
{
    // The index counts from 0 and is negative without a focus: index 1 of 3 reads "Loop 2 / 3",
    // and no focus reads "3 loops".
    const int focused = processor.getFocusedPlayerIndex();
    const int count = processor.players.size();
    auto next = focused >= 0 ? "Loop " + juce::String (focused + 1) + " / " + juce::String (count)
                             : juce::String (count) + (count == 1 ? " loop" : " loops");
    const bool changed = next != text;
    text = next;
    showing.repaintIfShowing (changed);
    showing.pauseWhileHidden (*this);
}

void Varnock_Editor::HeaderDisplay::paint (juce::Graphics& g)
{
    g.setColour (findColour (10006));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText (text, getLocalBounds().reduced (2, 0), juce::Justification::centredLeft, true);
}
