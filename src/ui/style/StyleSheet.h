#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The system's look and feel: its palette (colour ids 10000 to 10034) and the
    code-drawn icons that parameters show. Made the default by the shared state;
    juce deletes it at shut-down. Drawing grows here later. */
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    StyleSheet();
    ~StyleSheet() override;

    /** The first and last colour ids the palette answers. */
    static constexpr int firstColourId = 10000, lastColourId = 10034;
    /** Palette ids that other parts ask for by meaning. */
    static constexpr int backgroundColourId = 10000, accentColourId = 10005,
                         muteColourId = 10028, soloColourId = 10029;

    /** Rebuilds the palette from a seed colour. */
    void setSeedColour (juce::Colour seed);
    /** The colour the palette was last built from. */
    juce::Colour getSeedColour() const noexcept { return seedColour; }

    // The icons are the same for every style sheet, so parameters may take them
    // before any style sheet is installed, on any thread.

    /** Icon of an "Enabled" switch: a power symbol. */
    static const juce::Path& getEnableIcon();
    /** Icon of a "Live" switch: a dot within a ring. */
    static const juce::Path& getLiveIcon();
    /** Icon of a generic switch: a toggle lever. */
    static const juce::Path& getSwitchIcon();
    /** Circle with a diagonal stroke from its lower left to its upper right. */
    static const juce::Path& getCrossedCircleIcon();

    /** The style sheet that is juce's default look and feel, or null when another one is. */
    static StyleSheet* getDefault();

private:
    juce::Colour seedColour { 0xff3a7bd5 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
