#pragma once

#include "ui/style/SyncRepaintComponent.h"

class InternalPlugin;

/** A column of round lamps showing the MIDI activity of a plug-in: the more recent and the
    stronger the messages, the more lamps light, from the bottom. Message thread only; the
    level is an atomic the audio thread writes. */
class MidiLevelIndicator : public SyncRepaintComponent
{
public:
    MidiLevelIndicator() = default;
    ~MidiLevelIndicator() override;

    void paint (juce::Graphics&) override;
    /** True when the level differs from the one last painted. */
    bool frameChanged() override;

    /** How many lamps a meter of that size shows: 4, or one per width of height up to 12. */
    static int lampCount (int width, int height) noexcept;
    /** The brightness of lamp k (0 = bottom) of n at a level of 0..1. */
    static float lampBrightness (float level, int n, int k) noexcept;

    /** The plug-in whose activity is shown; not owned, may be null. */
    InternalPlugin* source = nullptr;
    /** Which of the plug-in's activity values is shown (0: the input's). */
    juce::uint8 index = 0;

private:
    /** The level the last paint showed; -1 before the first. */
    float paintedLevel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLevelIndicator)
};
