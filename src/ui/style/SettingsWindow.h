#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/HoverTooltip.h"

/** The framed panel in which editors show a secondary page (presets, account, audio set-up,
    parameter editor ...). It hosts one content component at a zoom, draws a title strip with a
    close button and a "Desktop" button, and can leave the editor to float on the desktop: on
    that button, on a press in the title strip, or by itself when the plug-in loses the focus,
    so a page in use does not vanish behind the host. It deletes itself, and its content, when
    the close button is pressed or the content is hidden. Message thread only. */
class SettingsWindow : public ColorShiftingComponent,
                       public juce::ComponentListener,
                       private juce::Timer,
                       public juce::FocusChangeListener
{
public:
    /** Takes ownership of content (not null) and shows it at zoom times the desktop scale. The
        window has no parent yet: the opener adds it to a component of its editor. */
    SettingsWindow (const juce::String& title, juce::Component* content, float zoom);
    ~SettingsWindow() override;

    /** Moves the window out of the editor to float on the desktop where it stands; lists it in
        activeSettingsWindows. Nothing when it already floats. */
    void placeOnDesktop();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void componentVisibilityChanged (juce::Component&) override;
    /** Focus is polled by the timer instead. */
    void globalFocusChanged (juce::Component*) override {}

    /** True when the plug-in holds the keyboard focus and its host is the active application. */
    static bool pluginHasFocus();

    /** The title strip's height and the frame's margin, in screen pixels. */
    static constexpr int titleHeight = 24, margin = 4;

    juce::String title;
    /** The hosted page; owned. */
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton { "X" };
    juce::DrawableButton desktopButton { "Desktop", juce::DrawableButton::ImageOnButtonBackground };
    /** The constructor's zoom times the desktop's global scale. */
    float zoom = 1.0f;

private:
    void timerCallback() override;
    void deleteSoon();

    /** Where the press that starts a drag landed, relative to the window. */
    juce::Point<int> dragOffset;
    /** The content size of the last layout: only a real resize of the page re-centres the window. */
    juce::Rectangle<int> lastContentSize;

    /** A window of its own on the desktop: tips over it need the pointer followed here. */
    HoverTooltip tooltips { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

/** The settings windows that float on the desktop and still exist. Message thread only. */
extern juce::Array<SettingsWindow*> activeSettingsWindows;
