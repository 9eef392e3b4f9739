#pragma once

#include "ui/style/SyncRepaintComponent.h"

#include <array>

class MBandCompressorProcessor;

/** The multi-band compressor's band display: one row per band, top to bottom high, middle and
    low. Each row's bar starts at the band's threshold and shades towards its ratio; a green mark
    shows the band compressor's output level on the same threshold scale, so a band compresses
    where its mark passes the bar's edge. A horizontal drag sets the threshold of the row nearest
    the pointer. Message thread only; redrawn with the display, at most 20 times a second, when a
    bar or a mark moved. */
class BandedAudioLevelIndicators : public SyncRepaintComponent
{
public:
    /** A display of the effect (not owned; outlives it). */
    explicit BandedAudioLevelIndicators (MBandCompressorProcessor& processor);
    ~BandedAudioLevelIndicators() override;

    void paint (juce::Graphics& g) override;
    /** Whether a bar's threshold or ratio or a mark's level moved since the last frame. */
    bool frameChanged() override;
    /** Sets the threshold of the row under the pointer (the nearest for a pointer above or
        below the display) to the pointer's share of the width. */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** The row a height falls in: 0 high, 1 middle, 2 low, clamped to those. */
    static int rowAt (int y, int height) noexcept;
    /** The top of a parameter group's row (low 85, middle 45, high 5); rows are 30 high. */
    static int rowTop (int group) noexcept { return 85 - 40 * group; }
    /** How far a group's level mark reaches: its band's output level on its threshold's scale. */
    float markEnd (int group) const;

    MBandCompressorProcessor& processor;

private:
    /** Each band's threshold, ratio and mark end, as the last frame drew them. */
    std::array<float, 9> shown {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandedAudioLevelIndicators)
};
