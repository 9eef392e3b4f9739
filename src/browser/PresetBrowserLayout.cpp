/*
 * Hosts the search pane and keeps the hidden properties box in step with it. A 100 ms timer
 * compares the row focused in the pane's table with the last one handed on, and only a changed row
 * reaches the box. The browser is sized and centred once, when it is built.
 */
#include "browser/PresetBrowserLayout.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* plugin)
    : searchLayout (plugin), propertiesBox (preset.createCopy())
{
    addAndMakeVisible (loadButton);
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setEnabled (false);

    addAndMakeVisible (searchLayout);
    searchLayout.offersAudio = plugin != nullptr && plugin->isSamplePlayer;

    addAndMakeVisible (propertiesBox);

    setVisible (true);
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds().withSizeKeepingCentre (450, 600));
    else
        centreWithSize (450, 600);

    startTimer (100);
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);
}

PresetBrowserLayout::~PresetBrowserLayout() { stopTimer(); }

void PresetBrowserLayout::mouseDown (const juce::MouseEvent&)
{
    setAlwaysOnTop (true);
    toFront (true);
}

void PresetBrowserLayout::paint (juce::Graphics& g) { g.fillAll (findColour (StyleSheet::backgroundColourId)); }

void PresetBrowserLayout::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // At 450 by 600 the pane gets 442 by 566 at (4, 30), which leaves 4 px free at the sides and
    // the bottom.
    searchLayout.setBounds (4, 30, (int) (w - 8.0f), (int) (h - 34.0f));
    propertiesBox.setVisible (false);
    loadButton.setVisible (false);
}

void PresetBrowserLayout::timerCallback()
{
    // A focused item with children stands for its first child; one without stands for itself.
    auto row = searchLayout.resultTable.focusedItem.getChild (0);
    if (! row.isValid())
        row = searchLayout.resultTable.focusedItem;
    if (row == preset)
        return;
    preset = row;
    propertiesBox.setItem (row);
    loadButton.setEnabled (true);
}
