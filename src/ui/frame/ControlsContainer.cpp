#include "ui/frame/ControlsContainer.h"
#include "effectshost/EffectsHost.h"
#include "ui/frame/CollapsingRowUI.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

ControlsContainer::ControlsContainer (EffectsHost* host)
    : DynamicControl ("Controls", host)
{
    setName ("Control");
    saturationMultiplier = 1.06f;
    baseHueShift = 0.03f;
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    addAndMakeVisible (clearButton);
    clearButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    clearButton.addListener (this);
    if (auto* style = StyleSheet::getDefault())
        clearButton.setImages (&style->clearIcon, nullptr, nullptr, &style->clearIcon);
    clearButton.toFront (false);
    clearButton.setWantsKeyboardFocus (false);

    addKeyListener (this);
    expandedSize.width = 120;

    if (host != nullptr)
    {
        const auto names = host->getListOfControls();
        for (int i = 0; i < names.size(); ++i)
        {
            auto* button = controlButtons.add (new juce::TextButton (names[i]));
            button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            button->addListener (this);
            button->setWantsKeyboardFocus (false);
            // These buttons open a control; they toggle nothing. Shown "on", their text is drawn
            // as given instead of faded into the body, as the look and feel does for toggles at rest.
            button->setToggleState (true, juce::dontSendNotification);
            addAndMakeVisible (button);
        }
        colourControlButtons();
    }

    referencer->addChangeListener (this);
    setSize (120, 150);
}

void ControlsContainer::colourControlButtons()
{
    // From the palette itself: parents' shifted copies catch up only when they paint next.
    const auto base = getLookAndFeel().findColour (StyleSheet::outlineColourId).withSaturation (0.2f);
    for (int i = 0; i < controlButtons.size(); ++i)
    {
        const auto ci = base.withRotatedHue ((float) i * 0.02f);
        controlButtons[i]->setColour (juce::TextButton::buttonColourId, ci.withMultipliedBrightness (0.8f));
        controlButtons[i]->setColour (juce::TextButton::buttonOnColourId, ci);
    }
}

void ControlsContainer::lookAndFeelChanged()
{
    DynamicControl::lookAndFeelChanged();
    colourControlButtons();
}

ControlsContainer::~ControlsContainer()
{
    referencer->removeChangeListener (this);
    viewedControl.reset();
    while (! controlButtons.isEmpty())
        controlButtons.removeLast();
}

void ControlsContainer::mouseDown (const juce::MouseEvent& e)
{
    DynamicControl::mouseDown (e);
}

void ControlsContainer::paint (juce::Graphics& g)
{
    DynamicControl::paint (g);
}

void ControlsContainer::resized()
{
    DynamicControl::resized();

    if (viewedControl != nullptr)
        layOutViewedControl();
    else if (! controlButtons.isEmpty())
        layOutGrid();
}

void ControlsContainer::layOutGrid()
{
    const int n = controlButtons.size(), w = getWidth(), h = getHeight();
    clearButton.setSize (0, 0);

    int rowHeight0 = juce::jmin (h / n, 25);
    if (rowHeight0 < 21)
        rowHeight0 = 20;
    const float avail = (float) (h - 20) - 4.0f;
    // A container too low for one row still shows one row per column.
    const int rowsPerColumn = juce::jmax (1, (int) (avail / (float) rowHeight0));
    const float rowHeight = avail / (float) rowsPerColumn;

    for (int i = 0; i < n; ++i)
    {
        auto* button = controlButtons.getUnchecked (i);
        const int column = i / rowsPerColumn, row = i % rowsPerColumn;
        button->setBounds (20 + 70 * column, (int) (20.0f + (float) row * rowHeight), 70, (int) rowHeight);
        button->setVisible (w >= 51);
    }

    if (w > 25)
        setSize (controlButtons.getLast()->getRight() + 20, h);
}

void ControlsContainer::layOutViewedControl()
{
    const int w = getWidth(), h = getHeight();
    clearButton.setBounds ((int) ((float) (w - 15) - 2.0f), 2, 15, 15);
    viewedControl->setBounds (20, 20, w - 30, h - 25);

    // A control may keep a width of its own; the container then grows around it.
    const int controlWidth = viewedControl->getWidth();
    if (w >= 51 && w < controlWidth + 25)
        setSize (controlWidth + 20, h);

    for (auto* button : controlButtons)
        button->setVisible (false);
}

juce::String ControlsContainer::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (viewedControl.get()))
        return client->getTooltip();
    return DynamicControl::getTooltip();
}

void ControlsContainer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
}

void ControlsContainer::buttonClicked (juce::Button* button)
{
    if (button == &clearButton)
    {
        clearUI();
        resized();
        return;
    }

    const int index = controlButtons.indexOf (dynamic_cast<juce::TextButton*> (button));
    if (index < 0)
        return;
    if (auto* chain = getEffectsHost())
        setControlToView (chain->createCustomControl (index));
}

void ControlsContainer::setControlToView (juce::Component* control)
{
    if (control == nullptr || control == viewedControl.get())
        return;

    setComponentID (control->getName());
    control->setWantsKeyboardFocus (true);
    control->setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    // A control without a name of its own leaves the tile's name as it was: an empty name
    // would make the collapsed tile read as an unknown item.
    if (control->getName().isNotEmpty())
        setName (control->getName());

    if (viewedControl != nullptr)
        removeChildComponent (viewedControl.get());
    viewedControl.reset (control);

    addAndMakeVisible (control);
    setSize (control->getWidth() + 25, getHeight());
    copyAllExplicitColoursTo (*control);
    resized();
}

void ControlsContainer::clearUI()
{
    if (viewedControl != nullptr)
    {
        removeChildComponent (viewedControl.get());
        viewedControl.reset();
    }
    setName ("Control");
    resized();
    repaint();
}

bool ControlsContainer::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != this || ! isBareDeleteKey (key))
        return false;

    if (viewedControl != nullptr)
        clearUI();
    else if (dynamic_cast<CollapsingRowUI*> (getParentComponent()) == nullptr)
        deleteFloating();
    return true;
}

void ControlsContainer::deleteFloating()
{
    // A window that holds the container deletes itself and it once it is hidden, a turn of the
    // message loop later: the key event that got here is still being delivered through its peer.
    if (auto* window = findParentComponentOfClass<SettingsWindow>(); window != nullptr && window->content.get() == this)
    {
        setVisible (false);
        return;
    }

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    delete this;
}
