#pragma once

#include "ui/style/ColorShiftingComponent.h"

/** The short notice: a small always-on-top window with one line of text that darkens, shrinks
    and fades out over two seconds and then deletes itself. It owns itself; nobody keeps a
    pointer to it, and one still alive at shut-down is deleted then. Clicks and key presses
    pass through it. Message thread only: other threads go through MessageWindows::show. */
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    /** Sizes the window for the text (15 px a character + 80 by 60), centres it and starts its
        clock; it goes on the desktop at the first tick. The flag is not used. */
    DisplayWindow (const juce::String& text, bool unused = false);
    ~DisplayWindow() override;

    void paint (juce::Graphics&) override;

    /** Shows the notice inside a component instead of on the desktop: a visible child centred
        there at its own size, shrinking to half its size around the same centre while it fades
        out over inPanelFadeMs, then deleted. */
    void showInside (juce::Component& parent);

    /** How long a notice shown inside a component fades, in ms. */
    static constexpr int inPanelFadeMs = 2500;
    /** How long the fade runs, in ms. */
    static constexpr int fadeMs = 2000;
    /** The clock's period, in ms. */
    static constexpr int tickMs = 50;
    /** The desktop style: a temporary window that ignores key presses and mouse clicks. */
    static constexpr int desktopStyle = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                                        | juce::ComponentPeer::windowIgnoresMouseClicks;

    const juce::String text;
    /** Ticks counted after the first one. */
    float tickCount = 0.0f;

private:
    void timerCallback() override;

    juce::ComponentAnimator animator;
    bool staysInParent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};

/** Shows a short notice inside a component (a form's own check, say). Message thread only. */
inline void displayMessageBox (juce::Component* parent, const juce::String& text)
{
    if (parent != nullptr)
        (new DisplayWindow (text))->showInside (*parent);
}
