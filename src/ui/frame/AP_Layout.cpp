// The frame header: construction, layout, painting and the display-state timer.
#include "ui/frame/AP_Layout.h"
#include "ui/style/PresetsComboBox.h"
#include "framework/InternalPlugin.h"
#include "ui/frame/CPU_Monitor.h"
#include "ui/frame/NotificationScreen.h"
#include "ui/frame/PresetQuickLaunch.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Button.h"

namespace
{
constexpr int rowY = 2, rowSize = 21;

void setIcon (juce::DrawableButton& button, juce::DrawablePath& icon, bool alsoDisabled)
{
    // Given a disabled image, juce draws the icon at full strength on a disabled button; without
    // one it fades the normal image. The missing over and down images fall back to the normal one.
    button.setImages (&icon, nullptr, nullptr, alsoDisabled ? &icon : nullptr);
}

StyleSheet& style() { return StyleSheet::installIfMissing(); }
}   // namespace

AP_Layout::AP_Layout (juce::Component* nativeEditor, juce::AudioPluginInstance* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)),
      processor (p), plugin (dynamic_cast<InternalPlugin*> (p))
{
    // The assertion is gone in release builds, yet the lines below dereference plugin: the
    // processor passed in has to be an InternalPlugin.
    jassert (plugin != nullptr);
    auto& icons = style();

    modToolbar = std::make_unique<ModToolbar> (plugin);

    notificationScreen = std::make_unique<NotificationScreen> (plugin);
    addChildComponent (*notificationScreen);

    enableButton = std::make_unique<TW_Button> (&plugin->enabledParam);
    addAndMakeVisible (*enableButton);
    enableButton->onClick = [this] {
        if (content != nullptr)
            content->setEnabled (enableButton->getMidiParam()->getValue() != 0.0f);
    };

    liveButton = std::make_unique<TW_Button> (&plugin->liveParam);
    addAndMakeVisible (*liveButton);
    liveButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (automationButton);
    automationButton.setClickingTogglesState (true);
    automationButton.setImages (&icons.automationIcon);
    automationButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    automationButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::purple);
    automationButton.setColour (juce::TextButton::textColourOffId, juce::Colours::purple);
    automationButton.setColour (juce::TextButton::textColourOnId, juce::Colours::purple.withMultipliedLightness (2.0f));
    automationButton.onClick = [this] { resized(); };
    automationButton.setTooltip ("Automation & Mods");

    addAndMakeVisible (*modToolbar);

    cpuMonitor = std::make_unique<CPU_Monitor> (plugin);
    addAndMakeVisible (*cpuMonitor);

    addChildComponent (metronome);

    juce::Path starPath;
    starPath.addStar ({ 10.0f, 10.0f }, 5, 5.0f, 10.0f, 0.0f);
    star.setPath (starPath);
    star.setStrokeThickness (2.0f);
    star.setStrokeFill (juce::Colours::yellow);
    star.setFill (juce::Colours::transparentBlack);
    addAndMakeVisible (favoritesButton);
    favoritesButton.setClickingTogglesState (true);
    favoritesButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    favoritesButton.setImages (&star);
    favoritesButton.onClick = [this] { resized(); };

    quickLaunch = std::make_unique<PresetQuickLaunch> (plugin);
    addChildComponent (*quickLaunch);

    setRepaintsOnMouseActivity (true);

    content.reset (nativeEditor);
    if (content != nullptr)
        addAndMakeVisible (*content);

    presetsCombo = std::make_unique<PresetsComboBox> (plugin);
    addAndMakeVisible (*presetsCombo);

    for (auto [button, text, edge, tip] : { std::tuple { &nextPresetButton, ">", juce::Button::ConnectedOnLeft, "Next Preset" },
                                            std::tuple { &prevPresetButton, "<", juce::Button::ConnectedOnRight, "Previous Preset" } })
    {
        addAndMakeVisible (*button);
        button->setButtonText (text);
        button->addListener (this);
        button->setConnectedEdges (edge);
        button->setTooltip (tip);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        // No click toggles these buttons, so they stay "on" and juce fills their bodies with
        // buttonOnColourId, here transparent; dontSendNotification keeps the change from reaching
        // the listener just added.
        button->setToggleState (true, juce::dontSendNotification);
    }

    const auto leftAndRight = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
    addAndMakeVisible (savePresetButton);
    savePresetButton.addListener (this);
    setIcon (savePresetButton, icons.folderPlusIcon, true);
    savePresetButton.setConnectedEdges (leftAndRight);
    savePresetButton.setTooltip ("Save preset");
    savePresetButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    savePresetButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (refreshButton);
    setIcon (refreshButton, icons.reloadIcon, true);
    refreshButton.setWantsKeyboardFocus (false);
    refreshButton.setConnectedEdges (leftAndRight);
    refreshButton.setTooltip ("Refresh\nRefresh this preset from the server");
    refreshButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    refreshButton.onClick = [this] { plugin->refreshPreset(); };

    addAndMakeVisible (menuButton);
    menuButton.addListener (this);
    setIcon (menuButton, icons.menuIcon, true);
    menuButton.setConnectedEdges (leftAndRight);
    menuButton.setColour (juce::TextButton::buttonColourId, juce::Colours::gold.withAlpha (0.0f));
    menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::gold.withAlpha (0.0f));
    menuButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (browsePresetsButton);
    browsePresetsButton.addListener (this);
    setIcon (browsePresetsButton, icons.searchIcon, true);
    browsePresetsButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    browsePresetsButton.setVisible (false);
    browsePresetsButton.setTooltip ("Browse presets");
    browsePresetsButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    browsePresetsButton.setToggleState (true, juce::dontSendNotification);

    debugButton.addListener (this);
    debugButton.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
    debugButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::orange);

    // Dereferences presetsCombo, so it has to come after that is made; it also shows
    // browsePresetsButton, hidden above.
    setPresetControlsVisible (true);
    processor->addListener (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    startTimer (100);

    // contentSize has to be set before setSize(), which runs resized() at once and lays the
    // content out from it. A content of 600 x 400 first makes the header 600 x 400; the layout
    // then puts the content at (4, 25) and enlarges the header to 608 x 429.
    if (content != nullptr)
        contentSize = { (float) content->getWidth(), (float) content->getHeight() };
    setSize ((int) contentSize.x, (int) contentSize.y);
}

AP_Layout::~AP_Layout()
{
    // Undoes the constructor's addListener(), so the processor cannot call a header that is being
    // destroyed.
    processor->removeListener (this);
    // The header-row items belong to the native editor; they go with it, after the header's own children.
    for (auto* item : headerItems)
        removeChildComponent (item);
}

void AP_Layout::setPresetControlsVisible (bool show)
{
    // The flag is kept because resized() sets the visibility of these controls from it again. That
    // layout also covers refreshButton, which the loop here leaves as it is.
    presetControlsVisible = show;
    for (auto* c : std::initializer_list<juce::Component*> { presetsCombo.get(), &nextPresetButton, &prevPresetButton,
                                                             &browsePresetsButton, &savePresetButton, &favoritesButton })
        c->setVisible (show);
}

void AP_Layout::addHeaderItem (juce::Component* item)
{
    if (item == nullptr)
        return;
    headerItems.add (item);
    // juce takes the item out of any former parent but does not show it, so visibility stays with
    // the caller. Its width has to be set beforehand, as resized() keeps it and places the next
    // item after it.
    addChildComponent (item);
    resized();
}

//==============================================================================
void AP_Layout::resized()
{
    // In mini view the content covers the whole window in front of the row. Leaving early keeps
    // the header at its full size, and contentSize stays untouched for the way back to the normal
    // layout.
    if (miniView)
    {
        if (content != nullptr)
        {
            if (auto* parent = getParentComponent())
                content->setBounds (0, 0, parent->getWidth(), parent->getHeight());
            content->toFront (false);
        }
        return;
    }

    const int W = getWidth();
    for (auto* c : std::initializer_list<juce::Component*> { presetsCombo.get(), &nextPresetButton, &prevPresetButton,
                                                             &refreshButton, &browsePresetsButton, &savePresetButton,
                                                             &favoritesButton })
        c->setVisible (presetControlsVisible);

    enableButton->setBounds (4, rowY, rowSize, rowSize);
    liveButton->setBounds (25, rowY, rowSize, rowSize);
    clearSwitchBodies();

    // The preset buttons hang on the combo's position. In a header of 608 px it spans 254 to 354,
    // prevPresetButton starts at 233, browsePresetsButton at 379 and favoritesButton at 450.
    presetsCombo->setBounds (W / 2 - 50, rowY, 100, rowSize);
    prevPresetButton.setBounds (presetsCombo->getX() - rowSize, rowY, rowSize, rowSize);
    nextPresetButton.setBounds (presetsCombo->getRight(), rowY, rowSize, rowSize);
    browsePresetsButton.setBounds (nextPresetButton.getRight() + 4, rowY, rowSize, rowSize);
    savePresetButton.setBounds (browsePresetsButton.getRight(), rowY, rowSize, rowSize);
    refreshButton.setBounds (savePresetButton.getRight(), rowY, rowSize, rowSize);
    favoritesButton.setBounds (refreshButton.getRight() + 8, rowY, rowSize, rowSize);

    menuButton.setBounds (W - 25, rowY, rowSize, rowSize);
    cpuMonitor->setBounds (menuButton.getX() - 50, 5, 50, 15);
    if (metronome.isVisible())
        metronome.setBounds (cpuMonitor->getX() - 130, 2, 130, 21);

    automationButton.setBounds (liveButton->getRight() + 16, rowY, rowSize, rowSize);

    if (sharedData->debugMode.load())
    {
        if (debugButton.getParentComponent() != this)
            addAndMakeVisible (debugButton);
        debugButton.setVisible (true);
        debugButton.setBounds (W - 40, 30, 35, 21);
        debugButton.setAlwaysOnTop (true);
        // setSize() further down runs nothing when the size is unchanged, so this direct call is
        // what makes the content lay itself out again in debug mode.
        if (content != nullptr)
            content->resized();
    }

    int x = automationButton.getRight() + 8;
    for (auto* item : headerItems)
    {
        item->setBounds (x, rowY, item->getWidth(), rowSize);
        x += item->getWidth();
    }

    quickLaunch->setVisible (favoritesButton.getToggleState());
    if (quickLaunch->isVisible())
        quickLaunch->setBounds (4, 25, W - 8, 35);

    modToolbar->setVisible (automationButton.getToggleState());
    if (modToolbar->isVisible())
        modToolbar->setBounds (4, 29, W - 8, 45);

    // The content starts at 25 with both strips closed, at 62 under quickLaunch (25 + 35 + 2) and
    // at 78 under modToolbar (29 + 45 + 4). With both open the later test wins, giving 78.
    int y = 25;
    if (quickLaunch->isVisible())
        y = quickLaunch->getBottom() + 2;
    if (modToolbar->isVisible())
        y = modToolbar->getBottom() + 4;

    if (content == nullptr)
        return;
    // Moving or sizing the content calls childBoundsChanged() and so enters resized() again; the
    // inner pass finds the bounds in place, which ends the chain. A size the content gives itself
    // is undone in the same way.
    content->setTopLeftPosition (4, y);
    content->setSize ((int) contentSize.x, (int) contentSize.y);

    // Leaves 4 px of margin on both sides and below. A changed size runs resized() again, which
    // moves the controls placed from W to the new edge; the test stops this once both sizes agree.
    const int wantedW = content->getWidth() + 8, wantedH = content->getBottom() + 4;
    if (wantedW != getWidth() || wantedH != getHeight())
        setBounds (getX(), getY(), wantedW, wantedH);
}

void AP_Layout::lookAndFeelChanged()
{
    // The button keeps a copy of the picture; the style sheet redraws its own in each new palette.
    setIcon (menuButton, style().menuIcon, true);
}

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // content can be null, so a null child is ruled out before the comparison. Only these two
    // children start a new layout when their bounds change.
    if (child != nullptr && (child == content.get() || child == quickLaunch.get()))
        resized();
}

//==============================================================================
void AP_Layout::clearSwitchBodies()
{
    // juce repaints only when the stored colour really changes, so calling this from paint()
    // starts no endless repainting.
    for (auto* button : { enableButton.get(), liveButton.get() })
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
}

void AP_Layout::paint (juce::Graphics& g)
{
    // A switch recolours its resting body whenever its parameter announces a change; here it
    // has none, so its icon reads against the header in every palette.
    clearSwitchBodies();
    refreshColors();
    const auto bottom = findColour (10000);
    const auto top = bottom.interpolatedWith (findColour (10001), 0.66f);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 15.0f, bottom, 0.0f, (float) getHeight(), false));
    g.fillAll();
}

juce::Colour AP_Layout::paramColour (MidiParam& param)
{
    // The stored colour's own alpha is replaced, so the glow sets its alphas from a solid colour;
    // a parameter without a value object counts as white.
    if (auto* vo = param.getValueObject())
        return vo->colour.withAlpha ((juce::uint8) 0xFF);
    return juce::Colours::white;
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    auto& live = *liveButton->getMidiParam();
    auto& enabled = *enableButton->getMidiParam();
    const bool liveOn = live.getValue() != 0.0f;
    const bool enabledOn = enabled.getValue() != 0.0f;

    // Live's colour is used whenever Live is on, and Enabled's when both are off. With only
    // Enabled on it stays transparent, so the strip shows nothing. The shade over a disabled
    // plug-in has alpha 84 of 255, about a third.
    juce::Colour c = juce::Colours::transparentBlack;
    if (! enabledOn)
    {
        g.setColour (findColour (10034).withAlpha ((juce::uint8) 0x54));
        g.fillRect (juce::Rectangle<int> (getX(), getY() + 24, getWidth(), getHeight() - 24));
        c = liveOn ? paramColour (live) : paramColour (enabled);
    }
    else if (liveOn)
    {
        c = paramColour (live);
    }

    const int b = liveButton->getBottom();
    // The gradient ends at b + 11, which is 34 with b = 23, so its 0.7 stop lies at 23.8: the
    // strip starts close to full colour at y = 24 and fades out within its 10 px.
    juce::ColourGradient glow (c.withAlpha ((juce::uint8) 0x40), 0.0f, 0.0f, c.withAlpha ((juce::uint8) 0), 0.0f, (float) (b + 11), false);
    glow.addColour (0.5, c);
    glow.addColour (0.7, c);
    g.setGradientFill (glow);
    g.fillRect (0, b + 1, getWidth(), 10);

    // Drawn with the glow's gradient, which is still the current fill. With Live on it spans both
    // switches, x 4 to 46 before it is expanded.
    juce::Rectangle<int> outline;
    if (liveOn)
        outline = { enableButton->getX(), enableButton->getY(), liveButton->getRight() - enableButton->getX(), enableButton->getHeight() };
    else if (! enabledOn)
        outline = enableButton->getBounds();
    g.drawRoundedRectangle (outline.expanded (2).toFloat(), 8.0f, 2.25f);
}

void AP_Layout::timerCallback()
{
    auto* liveVo = plugin->liveParam.getValueObject();
    auto* enabledVo = plugin->enabledParam.getValueObject();
    const bool liveOn = liveVo != nullptr && liveVo->value.load() == 1.0f;
    const bool enabledOff = enabledVo == nullptr || enabledVo->value.load() == 0.0f;
    const bool recording = plugin->recordingAutomation.load();

    bool changed = false;
    auto changeTo = [this, &changed] (int state) {
        indicatorState = state;
        changed = true;
    };

    // A tick takes the first condition that holds and is not the current state. With Live on and
    // Enabled off the state therefore goes 2, 1, 2 and so on, asking for a repaint at each tick,
    // while a single lasting condition asks for one only when it begins.
    if (liveOn && indicatorState != 2)
        changeTo (2);
    else if (enabledOff && indicatorState != 1)
        changeTo (1);
    else if (recording && indicatorState != 3)
        changeTo (3);
    else if (! liveOn && ! enabledOff && ! recording && indicatorState != 0)
        changeTo (0);
    showing.repaintIfShowing (changed);
    showing.pauseWhileHidden (*this);
}
