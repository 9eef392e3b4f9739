/*
 * Frames one owned component, sizes itself from that component's size and zoom, and moves from its
 * parent to the desktop on request or when a timer finds the focus gone. The layout runs both
 * ways: resized places the content and fits the window round it, while childBoundsChanged reacts
 * when the content changes its own size. The remembered content size keeps the two from triggering
 * each other endlessly. Hiding the content ends the window through a queued deletion.
 */
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

juce::Array<SettingsWindow*> activeSettingsWindows;

SettingsWindow::SettingsWindow (const juce::String& t, juce::Component* c, float z)
    : title (t), content (c), zoom (z * juce::Desktop::getInstance().getGlobalScaleFactor())
{
    jassert (content != nullptr);
    setName ("Settings Window");

    addAndMakeVisible (*content);
    content->addComponentListener (this);
    // Recorded before the first layout, so that moving and scaling the content there is not taken
    // for a change of its size.
    lastContentSize = content->getLocalBounds();

    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.onClick = [this] { delete this; };
    addAndMakeVisible (closeButton);

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        desktopButton.setImages (&sheet->windowIcon);
    desktopButton.onClick = [this] { placeOnDesktop(); };
    addAndMakeVisible (desktopButton);

    // The rounded face leaves the corners unpainted, so what lies behind must show through.
    setOpaque (false);
    setVisible (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    startTimer (100);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // The window has no size yet; this call derives one from the content.
    resized();
}

SettingsWindow::~SettingsWindow()
{
    // The list holds plain pointers, so the window must leave it before it is gone.
    activeSettingsWindows.removeAllInstancesOf (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    // The listener goes before the content does, so deleting the content cannot call back into a
    // half-destroyed window.
    if (content != nullptr)
        content->removeComponentListener (this);
    content.reset();
}

void SettingsWindow::placeOnDesktop()
{
    if (isOnDesktop())
        return;

    // It floats where it stood in the editor.
    const auto screen = getScreenBounds();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // The screen bounds were read while the window still had its parent; once removed, its own
    // position would no longer lead to the same spot.
    setBounds (screen);
    addToDesktop (juce::ComponentPeer::windowIsTemporary, nullptr);
    activeSettingsWindows.addIfNotAlreadyThere (this);
    toFront (true);
    // Laid out again because the "Desktop" button is hidden only once isOnDesktop is true.
    resized();
}

void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || e.y >= 30)
        return;

    placeOnDesktop();
    // Measured after the move to the desktop, so it fits the position that mouseDrag sets. A press
    // at (500, 300) on a window at (420, 290) gives (80, 10), and dragging to (520, 310) puts the
    // window at (440, 300).
    dragOffset = e.getScreenPosition() - getScreenPosition();
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && isOnDesktop())
        setTopLeftPosition (e.getScreenPosition() - dragOffset);
}

void SettingsWindow::paint (juce::Graphics& g)
{
    refreshColors();
    const float w = (float) getWidth(), h = (float) getHeight();

    const auto c = findColour (StyleSheet::backgroundColourId);
    g.setColour (c);
    // The sizes are held at 0 or more, as a very small window would otherwise give negative ones.
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

    // The outline's far colour depends on the width: at 600 px its hue turns by 600 / 15000 =
    // 0.04.
    g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (1.35f), 0.2f * w, 0.2f * h,
                                             c.withMultipliedBrightness (0.75f).withRotatedHue (w / 15000.0f), 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);

    const auto raised = findColour (StyleSheet::outlineColourId);
    g.setGradientFill (juce::ColourGradient (raised.withAlpha ((juce::uint8) 0x99), 0.0f, 0.0f, raised.withAlpha ((juce::uint8) 0x54), 0.0f,
                                             (float) titleHeight, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, (float) titleHeight, 4.0f);

    g.setColour (findColour (StyleSheet::accentColourId));
    g.setFont (juce::Font (15.0f));
    g.drawText (title, 0, 0, getWidth(), titleHeight, juce::Justification::centred, true);
}

void SettingsWindow::resized()
{
    if (content != nullptr)
    {
        content->setTransform (juce::AffineTransform::scale (zoom));
        // The transform scales the position too, so it is divided by the zoom first. At zoom 2 the
        // content is set to (2, 14) and appears at (4, 28), just inside the margin and below the
        // title strip.
        content->setTopLeftPosition ((int) ((float) margin / zoom), (int) ((float) (titleHeight + margin) / zoom));

        const float targetW = (float) content->getWidth() * zoom + (float) (2 * margin);
        const float targetH = (float) content->getHeight() * zoom + (float) (titleHeight + 2 * margin);
        // Content of 400 x 300 at zoom 1.5 asks for 608 x 482. setBounds calls resized once more,
        // and that inner call ends because setting the same whole-number bounds again changes
        // nothing.
        if (targetW != (float) getWidth() || targetH != (float) getHeight())
            setBounds (getX(), getY(), (int) targetW, (int) targetH);
    }

    closeButton.setBounds (getWidth() - 22, 2, 20, 20);
    desktopButton.setBounds (closeButton.getX() - 22, 2, 20, 20);
    desktopButton.setVisible (! isOnDesktop());
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    // Moves and transforms of the content also arrive here, including those made by resized; its
    // local bounds stay the same then, and the call stops.
    if (content == nullptr || child != content.get() || content->getLocalBounds() == lastContentSize)
        return;

    // Stored before the window is resized, because that lays out the content and leads back into
    // this method.
    lastContentSize = content->getLocalBounds();
    centreWithSize ((int) ((float) content->getWidth() * zoom + (float) (2 * margin)),
                    (int) ((float) content->getHeight() * zoom + (float) (titleHeight + margin)));
    resized();
}

void SettingsWindow::componentVisibilityChanged (juce::Component&)
{
    if (content != nullptr && ! content->isVisible())
        deleteSoon();
}

void SettingsWindow::deleteSoon()
{
    // The content is inside its own setVisible call: it is deleted once that has returned.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SettingsWindow> (this)] {
        // Null if the window was deleted while the message waited, for example when the content
        // was hidden twice and two deletions were queued.
        if (auto* window = safe.getComponent())
            delete window;
    });
}

bool SettingsWindow::pluginHasFocus()
{
    // No app-extension sandbox on this platform; the host's activity is the process's.
    return juce::Component::getCurrentlyFocusedComponent() != nullptr && juce::Process::isForegroundProcess();
}

void SettingsWindow::timerCallback()
{
    // A window that already floats is left alone, though the timer keeps running if a button or a
    // press put it there.
    if (pluginHasFocus() || isOnDesktop())
        return;

    placeOnDesktop();
    // Floating by itself happens once; after that there is nothing left to poll for.
    stopTimer();
}
