#pragma once

#include "effects/dynamics/BandedAudioLevelIndicators.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class MBandCompressorProcessor;

/** The multi-band compressor's editor: the mix and low-ratio knobs in a column at the left and
    the band display beside them. It keeps no state of its own. Message thread only. */
class MBandCompressorUI : public ColorShiftingComponent
{
public:
    /** An editor of the effect (not owned; outlives it), 400 x 200. */
    explicit MBandCompressorUI (MBandCompressorProcessor& processor);
    ~MBandCompressorUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    MBandCompressorProcessor& processor;
    std::unique_ptr<BandedAudioLevelIndicators> meter;
    std::unique_ptr<TW_Slider> midMixKnob, hiMixKnob, loRatioKnob;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorUI)
};
