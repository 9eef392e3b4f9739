#pragma once

#include "ui/style/AfterglowFrames.h"
#include "ui/style/SyncRepaintComponent.h"

class FFTProcessor;

/** The live spectrum of one analyser: a mel-band outline in a hue gradient over an afterglow
    in which earlier spectra fade. In the difference style it shows the second pipe against the
    input pipe around the middle line. Takes no mouse input, so its owner's handling works
    through it. Message thread only; the analyser must outlive the view. */
class FFTGraphView : public SyncRepaintComponent
{
public:
    explicit FFTGraphView (FFTProcessor* analyserToShow);
    ~FFTGraphView() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Every frame while the analyser gets blocks, then until the fade and the afterglow have
        run out; after that the outline stands still. */
    bool frameChanged() override;

    /** The band count of a view width: a power of two of half the width, 256 .. 1024. */
    static int bandCountForWidth (int width) noexcept;
    /** The outline of band values in unit coordinates (x = band, y down), as it is fitted to the
        image: a silent band at 0.975, a decade a quarter higher; centred in the difference style.
        Bands at -1 or infinite are skipped. */
    static void buildOutline (const juce::Array<float>& values, bool difference, juce::Path& path);

    FFTProcessor* analyser;
    juce::Image trailImage { juce::Image::ARGB, 500, 300, true };
    juce::Array<float> bandValues;
    juce::Path spectrumPath;
    bool active = false;
    float fadeLevel = 0.0f;
    float fadeMax = 100.0f;
    juce::ColourGradient fillGradient;
    float trailDecay = 0.9f;
    bool differenceStyle = false;
    bool hasPath = false;

private:
    /** Display frames since the analyser's last block, counted while a spectrum is drawn. */
    AfterglowFrames afterglow;

    /** Reads new band values and rebuilds the outline, when enough new samples wait. */
    void analyse();
    /** Whether the analyser had a block within the last 100 ms. */
    bool isAnalyserActive() const;
    /** Moves the fade by the analyser's activity, decays the afterglow and draws. */
    void drawFrame (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};
