/*
 * Drives a self-deleting notice with one timer and one animator. The constructor only sizes the
 * window and starts the timer; the first tick moves it to the desktop and starts the fade, unless
 * showInside has already started one within a parent. Later ticks count up for paint, which
 * darkens the colours by that count, and delete the object once the animator is idle.
 */
#include "ui/style/DisplayWindow.h"
#include "ui/style/StyleSheet.h"

DisplayWindow::DisplayWindow (const juce::String& t, bool)
    : text (t)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    toFront (false);
    setAlwaysOnTop (true);
    centreWithSize (15 * text.length() + 80, 60);
    setVisible (true);
    startTimer (tickMs);
}

DisplayWindow::~DisplayWindow()
{
    stopTimer();
    // False leaves the bounds where they are instead of jumping to the end of the animation.
    animator.cancelAllAnimations (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void DisplayWindow::showInside (juce::Component& parent)
{
    // The first tick reads this flag: without it the notice would be taken out of the parent.
    staysInParent = true;
    parent.addAndMakeVisible (this);
    setCentrePosition (parent.getLocalBounds().getCentre());
    const auto b = getBounds();
    animator.animateComponent (this, b.withSizeKeepingCentre (b.getWidth() / 2, b.getHeight() / 2), 0.0f, inPanelFadeMs,
                               false, 0.0, 1.0);
}

void DisplayWindow::timerCallback()
{
    if (! isOnDesktop() && ! staysInParent)
    {
        // A creator may have put it inside a component: it leaves that parent where it stands.
        const auto screen = getScreenBounds();
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
        setBounds (screen);
        addToDesktop (desktopStyle, nullptr);

        const auto b = getBounds();
        // A 380 x 60 window at (100, 200) shrinks to 190 x 30 at (195, 215), around the same
        // centre.
        const juce::Rectangle<int> shrunk (b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4,
                                           b.getWidth() / 2, b.getHeight() / 2);
        animator.animateComponent (this, shrunk, 0.0f, fadeMs, false, 0.1, 1.0);
        return;
    }

    tickCount += 1.0f;
    // Deletion has to be the last step, as no member may be touched after it.
    if (! animator.isAnimating (this))
        delete this;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Falls from 1 to 0 at tick 15, about 750 ms in, then goes negative, so the hue turns on past
    // the unrotated colour.
    const float t = 1.0f - tickCount / 15.0f;
    const float hue = 0.2f * t;
    // The fade to black stops at black: brightness factors below zero count as zero.
    const float dark0 = juce::jmax (0.0f, 0.8f * t), dark1 = juce::jmax (0.0f, 0.5f * t);

    const auto raised = findColour (StyleSheet::outlineColourId).withRotatedHue (hue);
    g.setGradientFill (juce::ColourGradient (raised.withMultipliedBrightness (dark0), (float) (w / 3), (float) (h / 3),
                                             raised.withMultipliedBrightness (dark1), (float) w, (float) h, true));
    g.fillAll();

    const auto edge = findColour (StyleSheet::edgeColourId).withRotatedHue (hue);
    g.setGradientFill (juce::ColourGradient (edge, (float) (w / 3), (float) (h / 3), edge.withMultipliedBrightness (1.6f),
                                             (float) w, (float) h, true));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (findColour (StyleSheet::textColourId).withRotatedHue (hue));
    g.setFont (juce::Font ((float) h * 0.5f, juce::Font::bold));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 0.1f);
}
