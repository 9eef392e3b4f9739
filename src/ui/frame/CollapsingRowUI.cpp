/*
 * Shows one effects chain as a row of tiles that the row owns, and keeps the two in step.
 * setHost() only picks a chain; rebuildRowItems() saves the old layout, replaces the tiles and
 * moves shownHost on, so host and shownHost may differ between the two calls. Layout goes through
 * resized(), where layingOut stops the tiles' own bounds changes from starting another pass. The
 * tiles' mouse events arrive here too, and mouseUp() turns a release outside the window into a
 * floating one.
 */
#include "ui/frame/CollapsingRowUI.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "effectshost/PluginWindow.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/frame/LockedSetUp.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

CollapsingRowUI::CollapsingRowUI()
{
    host = juce::SharedResourcePointer<MySharedData>()->focusedEffectsHost.get();
    setName ("collapsing row");

    addAndMakeVisible (addButton);
    if (auto* style = StyleSheet::getDefault())
        addButton.setImages (&style->plusIcon, nullptr, nullptr, &style->plusIcon);
    addButton.addListener (this);
    addButton.setWantsKeyboardFocus (false);
    addButton.setTooltip ("Add\nAdd another effect to this chain");
    addButton.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);
    addButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::grey);

    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    setFocusContainerType (juce::Component::FocusContainerType::none);
    removeMouseListener (this);
    // Listening to itself with nested children included brings the tiles' events to mouseDrag()
    // and mouseUp(), although the row takes no clicks of its own.
    addMouseListener (this, true);

    referencer->addChangeListener (this);
    runLockedOrPosted (*this, [this] { rebuildRowItems(); });
}

CollapsingRowUI::~CollapsingRowUI()
{
    referencer->removeChangeListener (this);
    uiStateTree.removeListener (this);
    deleteItems();
}

void CollapsingRowUI::setHost (EffectsHost* chain) { host = chain; }
EffectsHost* CollapsingRowUI::getHost() const { return host.get(); }
EffectsHost* CollapsingRowUI::getShownHost() const { return shownHost.get(); }

juce::Array<juce::Component*> CollapsingRowUI::getItems() const
{
    juce::Array<juce::Component*> result;
    for (auto* item : items)
        result.add (item);
    return result;
}

void CollapsingRowUI::addItem (juce::Component* item)
{
    items.add (item);
    item->addComponentListener (this);
    addAndMakeVisible (item);
}

// The listener comes off every tile first; otherwise each deletion would call
// componentBeingDeleted(), which changes items while it is being cleared.
void CollapsingRowUI::deleteItems()
{
    for (auto* item : items)
        item->removeComponentListener (this);
    items.clear (true);
}

void CollapsingRowUI::clearItems()
{
    uiStateTree.removeListener (this);
    host = nullptr;
    shownHost = nullptr;
    referencer->setHost (nullptr);
    deleteItems();
    resized();
}

// Passing false only takes the pointer out, as the component is already being destroyed and must
// not be deleted twice.
void CollapsingRowUI::componentBeingDeleted (juce::Component& component)
{
    // A tile that deletes itself is let go at once, so the row never touches it again.
    items.removeObject (&component, false);
    resized();
}

int CollapsingRowUI::countSlotRows() const
{
    int n = 0;
    for (auto* item : items)
        if (dynamic_cast<PluginRow*> (item) != nullptr)
            ++n;
    return n;
}

void CollapsingRowUI::rebuildRowItems()
{
    for (auto* item : items)
        copyAllExplicitColoursTo (*item);

    auto* chain = host.get();
    if (chain == nullptr)
        return;

    // Has to come before deleteItems(), because the layout is taken from the tiles themselves. If
    // that chain has been deleted, the weak reference is null and nothing is saved.
    if (auto* previous = shownHost.get())
        previous->saveUIState (getItems());

    uiStateTree.removeListener (this);
    shownHost = chain;
    referencer->setHost (chain);
    deleteItems();

    const auto controls = chain->buildUIArray();
    // The new tiles join the row only in the loop below, so widths set here do not reach
    // childBoundsChanged() and cause a save halfway through.
    chain->reloadUIState (controls);
    for (auto* item : controls)
        if (item != nullptr)
            addItem (item);

    uiStateTree = chain->uiState;
    uiStateTree.addListener (this);
    chain->reloadUIState (getItems());
    resized();
}

void CollapsingRowUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != referencer.get())
        return;

    // Only a different number of slots needs new tiles; anything else the tiles show themselves,
    // and rebuilding would tear down the tile under the mouse.
    auto* chain = shownHost.get();
    // Three slots and two slot rows lead to a rebuild, three of each do not. Once setHost() has
    // picked another chain, changes of the shown one are ignored.
    if (chain != nullptr && chain == host.get() && chain->getNumSlots() != countSlotRows())
        rebuildRowItems();
}

bool CollapsingRowUI::isWiderThanParent() const
{
    auto* parent = getParentComponent();
    return parent != nullptr && getWidth() > parent->getWidth();
}

// The closing setSize() runs this method again if the width changes, until the tiles need just the
// width the row has. ScopedValueSetter restores the value it found, so an inner pass leaves
// layingOut true for the outer one.
void CollapsingRowUI::resized()
{
    if (getWidth() == 0 || getHeight() == 0 || items.isEmpty())
        return;

    const juce::ScopedValueSetter<bool> setting (layingOut, true);
    // In a row 100 pixels high the tiles get 98, or 90 once the row is wider than its parent.
    const int itemHeight = getHeight() - (isWiderThanParent() ? 10 : 2);

    // Tiles 50, 80 and 60 wide start at x = 2, 56 and 138. The last ends at 198, so the button
    // starts at 212 and the row becomes 246 wide.
    int right = 0;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        if (i == 0)
            item->setTopLeftPosition (2, 2);
        else
            item->setTopLeftPosition (right + (i == 1 ? firstGap : gap), 0);
        if (item->getHeight() != itemHeight)
            item->setSize (item->getWidth(), itemHeight);
        // Read only after setSize(), because a tile may change its width when its height changes,
        // as ControlsContainer does for its grid.
        right = item->getRight();
    }

    addButton.setBounds (right + addButtonMargin, getHeight() / 2 - 10, 20, 20);
    setSize (addButton.getRight() + addButtonMargin, getHeight());
    repaint();
}

void CollapsingRowUI::childBoundsChanged (juce::Component*)
{
    if (layingOut)
        return;
    if (auto* chain = shownHost.get())
        chain->saveUIState (getItems());
    resized();
}

void CollapsingRowUI::paint (juce::Graphics& g)
{
    for (auto* item : items)
        copyAllExplicitColoursTo (*item);

    if (! addButton.isVisible())
        return;

    const int frameHeight = getHeight() - (isWiderThanParent() ? 12 : 4);
    g.setColour (findColour (StyleSheet::outlineColourId));
    g.drawRoundedRectangle ((float) (addButton.getX() - 10), 1.0f, (float) (addButton.getWidth() + 20), (float) frameHeight, 4.0f, 1.0f);
}

void CollapsingRowUI::buttonClicked (juce::Button* button)
{
    auto* chain = shownHost.get();
    if (button != &addButton || chain == nullptr)
        return;

    // addEffect() may add nothing, so a row is built only if the count changed. Going from 3 to 4,
    // the new slot is read at index 3.
    const int before = chain->getNumSlots();
    chain->addEffect();
    if (chain->getNumSlots() == before)
        return;

    if (auto slot = chain->getSlot (chain->getNumSlots() - 1))
    {
        addItem (slot->getEffectRowItem());
        resized();
    }
}

void CollapsingRowUI::mouseDrag (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > addButtonMargin)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

// For a slot row the distance dragged does not matter, and the branch returns even without a
// plug-in. Other tiles need a drag beyond clickTolerance and must be pressed directly, since a
// component inside a tile is not found in items.
void CollapsingRowUI::mouseUp (const juce::MouseEvent& e)
{
    const auto screenPosition = e.getScreenPosition();
    if (getTopLevelComponent()->getScreenBounds().contains (screenPosition))
        return;

    auto* origin = e.originalComponent;
    if (auto* slotRow = dynamic_cast<EffectRowUI*> (origin))
    {
        if (auto* instance = slotRow->getPlugin())
            PluginWindow::getWindowFor (instance, false);
        return;
    }

    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) <= DynamicControl::clickTolerance
        || origin == nullptr || ! items.contains (origin))
        return;

    if (auto* tile = createTearOff (items.indexOf (origin)))
        openControlWindow (tile, screenPosition);
}

juce::Component* CollapsingRowUI::createTearOff (int position) const
{
    // By place, whatever the chain's class: a loop player's row leads with its two strips, so
    // there the places open a mix tile, a controls container and the first slot's row.
    auto* chain = host.get();
    if (position == 0)
    {
        // The mix tile has no size of its own; the new one takes the dragged tile's.
        auto* mix = new EffectsHost::EffectsMixUI();
        const auto* dragged = items[0];
        mix->setSize (juce::jmax (20, dragged != nullptr ? dragged->getWidth() : 0),
                      juce::jmax (20, dragged != nullptr ? dragged->getHeight() : 0));
        return mix;
    }
    if (position == 1)
        return new ControlsContainer (chain);
    // Also catches a negative position, such as the -1 indexOf() gives for an unknown tile.
    // Position 3 means slot 1.
    if (position < 2 || chain == nullptr)
        return nullptr;
    auto slot = chain->getSlot (position - 2);
    return slot != nullptr ? slot->getEffectRowItem() : nullptr;
}

SettingsWindow* CollapsingRowUI::openControlWindow (juce::Component* tile, juce::Point<int> screenPosition)
{
    auto* window = new SettingsWindow ("Control", tile, 1.25f);
    window->setTopLeftPosition (screenPosition);
    window->placeOnDesktop();
    window->toFront (true);
    return window;
}
