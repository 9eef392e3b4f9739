/*
 * Builds a draggable pop-up whose children mirror the plug-in's modulator array and edit one
 * parameter's depths. refreshUI() discards and recreates all sliders and buttons, then resized()
 * widens the window to hold them; the constructor and change messages both go through it. Edits
 * run the other way, from a slider's callback to the parameter. Closing hides the window at once
 * and leaves the deletion to a later message.
 */
#include "ui/modulation/ModMixer.h"
#include "framework/InternalPlugin.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

ModMixer::ModMixer (InternalPlugin* p, int index) : plugin (p), paramIndex (index)
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    if (plugin != nullptr)
    {
        plugin->modsChanged.addChangeListener (this);
        plugin->addChangeListener (this);
    }
    refreshUI();
}

// The plug-in is held by raw pointer, so it must still exist here unless the member is null.
// Unregistering keeps both broadcasters from calling a dead listener.
ModMixer::~ModMixer()
{
    if (plugin != nullptr)
    {
        plugin->modsChanged.removeChangeListener (this);
        plugin->removeChangeListener (this);
    }
    buttons.clear();
    sliders.clear();
}

ModMixer* ModMixer::open (InternalPlugin* plugin, int paramIndex, juce::Point<int> topLeft, juce::Component* under)
{
    auto* mixer = new ModMixer (plugin, paramIndex);
    mixer->setVisible (true);
    if (under != nullptr)
    {
        const auto screen = under->getScreenBounds();
        topLeft = { screen.getX() + screen.getWidth() / 2 - mixer->getWidth() / 2, screen.getBottom() + 2 };
    }
    mixer->setTopLeftPosition (topLeft);
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    // Holding the focus is what lets a click elsewhere close the mixer.
    mixer->grabKeyboardFocus();
    return mixer;
}

void ModMixer::close()
{
    // Hiding the window can take the focus away and so re-enter through focusLost(); the flag
    // stops a second run and a second deletion.
    if (closing)
        return;
    closing = true;
    setVisible (false);
    if (isOnDesktop())
        removeFromDesktop();
    // Deletion waits because the caller may be a button of this mixer, still inside its own
    // onClick. The safe pointer turns null if shut-down deletes the mixer first, and deleting null
    // does nothing.
    juce::Component::SafePointer<ModMixer> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

void ModMixer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (plugin == nullptr)
        return;
    if (source == &plugin->modsChanged)
        refreshUI();
    // A refresh during loading or saving leaves no sliders; the count test lets a later change
    // message from the plug-in fill the mixer.
    if (plugin->mods.size() != sliders.size())
        refreshUI();
}

void ModMixer::focusLost (FocusChangeType)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (! hadFocus || focused == this || isParentOf (focused))
        return;
    close();
}

void ModMixer::refreshUI()
{
    for (auto* s : sliders)
        removeChildComponent (s);
    for (auto* b : buttons)
        removeChildComponent (b);
    buttons.clear();
    sliders.clear();

    if (plugin == nullptr || plugin->isLoading() || plugin->isSaving())
        return;

    auto* param = juce::isPositiveAndBelow (paramIndex, plugin->getNumParams()) ? plugin->getControlParameter (paramIndex) : nullptr;
    for (int i = 0; i < plugin->mods.size(); ++i)
    {
        auto mod = plugin->mods.getMod (i);
        // A skipped slot puts the positions in sliders behind the modulator indices, so the
        // callbacks below capture i, the array index.
        if (mod == nullptr)
            continue;
        auto* slider = sliders.add (new ModSlider (mod));
        addAndMakeVisible (slider);
        // Depths are fractions shown as percent, 0.25 as 25. No notification is sent, since
        // showing a depth is not an edit.
        slider->setValue (modkit::depthOf (param, i) * 100.0, juce::dontSendNotification);
        slider->onValueChange = [this, i, slider] {
            if (plugin == nullptr)
                return;
            // Looked up at each move rather than captured, so the callback holds no parameter
            // pointer from the time of the build.
            auto* p = juce::isPositiveAndBelow (paramIndex, plugin->getNumParams()) ? plugin->getControlParameter (paramIndex) : nullptr;
            modkit::setDepth (p, i, (float) slider->getValue() / 100.0f);
        };

        auto* button = buttons.add (new juce::DrawableButton ("mod " + juce::String (i + 1), juce::DrawableButton::ImageOnButtonBackground));
        juce::DrawablePath icon;
        icon.setPath (mod->getIcon());
        icon.setFill (mod->colour.withAlpha ((juce::uint8) 0x1a));
        icon.setStrokeFill (mod->colour);
        icon.setStrokeThickness (1.0f);
        button->setImages (&icon);
        button->onClick = [this, i] {
            if (plugin == nullptr)
                return;
            const int index = juce::isPositiveAndBelow (paramIndex, plugin->getNumParams()) ? paramIndex : 0;
            AutoModLayout::show (plugin, index, i);
            close();
        };
        addAndMakeVisible (button);
    }
    resized();
    repaint();
}

void ModMixer::resized()
{
    const int n = plugin != nullptr ? plugin->mods.size() : 0;
    const int W = getWidth(), H = getHeight();
    // Three modulators need 100 px. setSize() calls resized() again at once, and that inner call
    // passes this test and does the layout.
    if (W < 30 * n + 10)
    {
        setSize (30 * n + 10, 150);
        return;
    }
    for (int i = 0; i < sliders.size(); ++i)
    {
        // At a height of 150 a slider spans 10 to 116 and its button 120 to 146.
        const int x = 10 + 28 * i;
        sliders.getUnchecked (i)->setBounds (x, 10, 21, (H - 40) - 4);
        if (i < buttons.size())
            buttons.getUnchecked (i)->setBounds (x, sliders.getUnchecked (i)->getBottom() + 4, 21, 26);
    }
}

void ModMixer::mouseDown (const juce::MouseEvent& e) { dragger.startDraggingComponent (this, e); }

void ModMixer::mouseDrag (const juce::MouseEvent& e) { dragger.dragComponent (this, e, nullptr); }

void ModMixer::paint (juce::Graphics& g)
{
    refreshColors();
    const float W = (float) getWidth(), H = (float) getHeight();
    auto c = findColour (StyleSheet::widgetColourId);
    bool disabled = ! isEnabled();
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        disabled = disabled || ! p->isEnabled();
    if (disabled)
        c = c.withMultipliedSaturation (0.5f);
    // withRotatedHue() takes a fraction of a full turn: 100 by 150 px gives 250 / 15000, about 6
    // degrees.
    const float step = (W + H) / 15000.0f;
    const auto e = c.withRotatedHue (step);
    auto o1 = c.withMultipliedSaturation (0.5f).withMultipliedBrightness (1.5f);
    auto o2 = o1.withRotatedHue (step);
    // Both end colours were derived above, so hovering brightens only the start of each gradient.
    if (isMouseOverOrDragging (true))
    {
        c = c.withMultipliedBrightness (1.3f);
        o1 = o1.withMultipliedBrightness (1.3f);
    }
    if (isOnDesktop())
    {
        c = c.withMultipliedBrightness (1.5f);
        o1 = o1.withMultipliedBrightness (1.5f);
        o2 = o2.withMultipliedBrightness (1.5f);
    }

    // Towards the middle of the monitor's top edge; without a display the mixer's own bounds
    // stand in for the monitor, which still gives a gradient of full length.
    const auto screen = getScreenBounds().toFloat();
    const auto monitor = monitorAreaOf (*this).toFloat();
    // The angle is measured from straight up, positive to the right: a mixer 300 px left of the
    // monitor's centre and 300 px below its top edge gives 45 degrees, and with H = 150 an end
    // near (106, -106).
    const float a = std::atan2 (monitor.getCentreX() - screen.getCentreX(), screen.getCentreY() - monitor.getY());
    const juce::Point<float> end (H * std::sin (a), -H * std::cos (a));

    g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, e, end.x, end.y, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    g.setGradientFill (juce::ColourGradient (o1, 0.0f, 0.0f, o2, end.x, end.y, false));
    g.drawRoundedRectangle (1.0f, 1.0f, W - 2.0f, H - 2.0f, 4.0f, 1.0f);
}
