#pragma once

#include "framework/MySharedData.h"
#include "ui/frame/AP_Layout.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/GradientImage.h"
#include "ui/style/ShowingWatcher.h"
#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** The editor window of every internal plug-in and of the product: the frame header around
    the plug-in's own editor, with the window's kept size and scaling, the palette seed kept in
    the plug-in's settings, a vignette that follows the window on the monitor, momentary
    enabling while Live is on and, once debugging is on, the product's "D2D" toggle.
    The host owns it. Message thread only. */
class AP_Editor : public juce::AudioProcessorEditor,
                  public DisplayTimer
{
public:
    /** Builds the frame around the native editor, taking ownership of it; the processor is an
        InternalPlugin. */
    AP_Editor (juce::Component* nativeEditor, juce::AudioPluginInstance* processor);
    /** Writes "UISeedColor", "contrast", "sat", "width" and "height" into the plug-in's settings. */
    ~AP_Editor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void timerCallback() override;

    /** The radial vignette drawn over the children: centred on the window, drawn towards the
        middle of its display, a faint white glow inside and the background colour at the rim. */
    juce::ColourGradient vignette() const;
    /** The vignette's rim alpha byte for a window width. */
    static juce::uint8 vignetteAlpha (int width) noexcept;
    /** A seed text read as hexadecimal ARGB: every hex digit of either case counts, anything
        else is skipped, overflow is discarded. */
    static juce::uint32 parseSeed (const juce::String& text) noexcept;
    /** A colour as the settings keep it: lower-case hexadecimal ARGB without leading zeros. */
    static juce::String seedText (juce::Colour colour);
    /** Whether this window rebuilt the palette from a seed the settings held (the user's choice,
        saved when a window closed); a product that brings its own seed applies it only without one. */
    bool restoredStoredSeed() const noexcept { return storedSeedApplied; }

    AP_Layout header;
    InternalPlugin* processor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::TextButton debugToggle;
    juce::Point<int> lastWindowPosition;

private:
    /** The header's width and height, at least 1 px each, so scale and aspect never divide by 0. */
    float baseWidth() const noexcept;
    float headerAspect() const noexcept;
    juce::ValueTree settings();
    /** While Live is on, a press anywhere in the window holds Enabled at 1 and the release sets 0. */
    void followPress (bool pressed);

    bool storedSeedApplied = false;

    /** Every repaint of a child redraws the vignette over it. */
    GradientImage vignetteShade;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
