/*
 * Keeps a scrolling row of tiles on the chain that has the focus. The timer notices a new focused
 * chain and passes it to setEffectsHost, which refuses it while the lock button is on and
 * otherwise updates the strip's own reference, the row and the layout. getEffectsHost answers from
 * that reference, while drops go to the chain the row reports as shown. When that chain
 * disappears, clearIfChainGone releases the lock and the reference together with the tiles.
 */
#include "ui/frame/PadDetailsRow.h"
#include "effectshost/EffectsHost.h"
#include "ui/frame/LockedSetUp.h"
#include "ui/style/StyleSheet.h"

PadDetailsRow::PadDetailsRow()
    : DynamicControl ("details row"),
      DisplayTimer (static_cast<juce::Component&> (*this))
{
    // The chain focused at this moment counts as already seen, so the timer reacts only to a later
    // change.
    lastFocusedHost = sharedData->focusedEffectsHost.get();

    setName ("details row ");
    setComponentID ("Control" + juce::String (8));
    addAndMakeVisible (resizer);

    addAndMakeVisible (lockButton);
    if (auto* style = StyleSheet::getDefault())
    {
        // Recoloured as a copy, because the style's icon is shared. The button makes its own
        // copies of the images, so this one may end with the block.
        std::unique_ptr<juce::Drawable> normal (style->lockIcon.createCopy());
        if (auto* path = dynamic_cast<juce::DrawablePath*> (normal.get()))
        {
            path->setStrokeFill (juce::Colours::grey);
            path->setFill (juce::Colours::transparentBlack);
        }
        lockButton.setImages (normal.get(), nullptr, nullptr, &style->lockIcon);
    }
    lockButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    lockButton.setWantsKeyboardFocus (false);
    lockButton.setClickingTogglesState (true);
    lockButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    lockButton.addListener (this);
    lockButton.setTooltip ("Lock\nDon't change focus, continue viewing this item");
    lockButton.setColour (StyleSheet::outlineColourId, juce::Colours::transparentBlack);

    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    addKeyListener (this);

    addAndMakeVisible (viewport);
    viewport.setWantsKeyboardFocus (false);

    // This part may run after the constructor has returned, so code called in between cannot rely
    // on the row being in the viewport yet.
    runLockedOrPosted (*this, [this] { finishSetUp(); });
}

void PadDetailsRow::finishSetUp()
{
    addAndMakeVisible (row);
    // The row is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&row, false);
    viewport.setScrollBarsShown (false, true, false, false);
    resizer.toFront (false);
    startTimer (100);
    setSize (400, 120);
}

PadDetailsRow::~PadDetailsRow()
{
    stopTimer();
    lockReferencer = nullptr;
    // The row is declared after the viewport and so destroyed before it; detaching it first leaves
    // the viewport nothing to refer to.
    viewport.setViewedComponent (nullptr, false);
}

EffectsHost* PadDetailsRow::getEffectsHost()
{
    return lockReferencer != nullptr ? lockReferencer->getHost() : nullptr;
}

void PadDetailsRow::resized()
{
    DynamicControl::resized();
    resizer.setVisible (false);

    // Laid out again whenever its chain or loop changes (a slot switched off, an effect removed):
    // the user's place along the chain stays, or the next click lands on another tile.
    const auto place = viewport.getViewPosition();
    viewport.setBounds (22, 2, getWidth() - 23, getHeight() - 3);
    lockButton.setBounds (2, 4, 18, 18);
    row.setBounds (11, 0, viewport.getWidth() - 12, viewport.getHeight());
    // Comes last because the view position follows the row's position, which the layout above has
    // just changed.
    viewport.setViewPosition (place);
}

void PadDetailsRow::paint (juce::Graphics& g)
{
    paintStripFace (g);
}

void PadDetailsRow::mouseDown (const juce::MouseEvent&)
{
    toFront (false);
}

void PadDetailsRow::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is rounded before the test: 20.4 pixels count as 20 and start nothing, 20.6
    // count as 21 and start the drag.
    if (isDragAndDropActive() || e.originalComponent != this
        || juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) <= dragThreshold)
        return;

    // Given an empty image, the container drags a snapshot of the strip; the last argument lets
    // the drag reach the application's other windows.
    startDragging ("component", this, juce::ScaledImage (juce::Image(), 1.0), true);
}

void PadDetailsRow::itemDropped (const SourceDetails& details)
{
    auto description = sharedData->knownPluginList.getTypeForIdentifierString (details.description.toString());
    auto* chain = row.getShownHost();
    // Every drag source is accepted, so a description that names no known plug-in, or a drop while
    // no chain is shown, ends here without effect.
    if (description != nullptr && chain != nullptr)
        chain->loadEffect (std::move (description));
}

void PadDetailsRow::buttonClicked (juce::Button* button)
{
    // The click has already flipped the toggle. Without a reference there is nothing to mark, but
    // setEffectsHost still obeys the button's own state.
    if (button == &lockButton && lockReferencer != nullptr)
        lockReferencer->locked = lockButton.getToggleState();
}

void PadDetailsRow::timerCallback()
{
    auto* focused = sharedData->focusedEffectsHost.get();
    // Losing the focus altogether changes nothing, so the last chain stays on view.
    if (focused == nullptr || lastFocusedHost.get() == focused)
        return;

    // Recorded before the lock is consulted: a change seen while locked is used up.
    lastFocusedHost = focused;
    setEffectsHost (focused);
}

void PadDetailsRow::setEffectsHost (EffectsHost* host)
{
    if (host == nullptr || lockButton.getToggleState())
        return;

    if (lockReferencer == nullptr)
        lockReferencer = new EffectsReferencer();
    lockReferencer->setHost (host);

    // Showing the same chain again keeps its tiles and scroll position; only the id and the layout
    // are renewed.
    if (row.getShownHost() != host)
    {
        row.setHost (host);
        row.rebuildRowItems();
        // Another chain is shown from its start.
        viewport.setViewPosition (0, 0);
    }

    // Covers a call that arrives before finishSetUp has attached the row.
    if (viewport.getViewedComponent() != &row)
        viewport.setViewedComponent (&row, false);

    // Other characters are dropped from the name: "Pad 3 (left)" gives "PadDetailsRowPad3left".
    setComponentID ("PadDetailsRow"
                    + host->getName().retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));
    resized();
}

bool PadDetailsRow::clearIfChainGone()
{
    // Tiles without a chain mean that the chain has died. A strip that is already empty has no
    // chain either, but reports false.
    if (row.getShownHost() != nullptr || row.getItems().isEmpty())
        return false;

    // The lock held the strip on a chain that no longer exists: nothing is left to hold.
    lockButton.setToggleState (false, juce::dontSendNotification);
    lockReferencer = nullptr;
    row.clearItems();
    setComponentID ("Control" + juce::String (8));
    resized();
    return true;
}
