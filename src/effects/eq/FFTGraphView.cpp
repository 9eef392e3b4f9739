/*
 * Draws an analyser's spectrum over a decaying afterglow, with all the work driven by paint. A
 * paint that gets a frame copies new band values under the analyser's readersLock and rebuilds
 * spectrumPath; each paint with an outline then moves the fade, decays trailImage, adds the
 * outline to it and draws both. frameChanged answers separately whether another paint is
 * worthwhile, using the same fade and decay figures, so these must stay in step with drawFrame.
 * resized keeps the image, band count and gradient matched to the width.
 */
#include "effects/eq/FFTGraphView.h"
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FrameGate.h"
#include "ui/style/StyleSheet.h"

namespace
{
juce::Colour baseColourFor (juce::Colour shadow)
{
    // The brightest channel is shifted by 0.6 and wrapped into 0 .. 1, so b stays within 0.2 .. 1
    // for any shadow. Black gives 0.6 and b = 0.68; a channel of 128 gives 1.102, wrapped to
    // 0.102, and b of about 0.28.
    const int m = juce::jmax (shadow.getRed(), shadow.getGreen(), shadow.getBlue());
    const float x = (float) m / 255.0f + 0.6f;
    const float b = 0.2f + 0.8f * (x - std::trunc (x));
    return juce::Colours::purple.withSaturation (0.7f).withBrightness (b);
}
}   // namespace

FFTGraphView::FFTGraphView (FFTProcessor* analyserToShow) : analyser (analyserToShow)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    removeMouseListener (this);

    const auto base = baseColourFor (findColour (StyleSheet::shadowColourId));
    fillGradient = juce::ColourGradient (base.withAlpha (0.0f), 0.0f, 0.0f, base.withRotatedHue (0.95f).withAlpha (0.0f),
                                         (float) trailImage.getWidth(), 0.0f, false);
    for (float stop : { 0.2f, 0.4f, 0.6f, 0.8f })
        fillGradient.addColour (stop, base.withRotatedHue (stop));

    // Changing the size from zero runs resized(), which gives bandValues its first length, here
    // 256.
    setSize (300, 300);
    maxRepaintsPerSecond = 30.0f;
}

FFTGraphView::~FFTGraphView() = default;

void FFTGraphView::lookAndFeelChanged() { resized(); }

int FFTGraphView::bandCountForWidth (int width) noexcept
{
    // A width of 600 gives 300 and so 512 bands; 300 gives 150, rounded to 256.
    const int p = juce::nextPowerOfTwo (juce::jmax (1, width / 2));
    return juce::jlimit (256, 1024, p);
}

void FFTGraphView::resized()
{
    // A collapsed view keeps its previous image, as an image cannot be rescaled to nothing.
    if (getWidth() > 20 && getHeight() > 20)
        trailImage = trailImage.rescaled (getWidth(), getHeight());
    bandValues.resize (bandCountForWidth (getWidth()));
    fillGradient.point1 = { 0.0f, 0.0f };
    fillGradient.point2 = { (float) trailImage.getWidth(), 0.0f };
}

void FFTGraphView::buildOutline (const juce::Array<float>& values, bool difference, juce::Path& path)
{
    path.clear();
    // These two empty sub-paths only stretch the bounds over 0 .. 1 in height. Without the point
    // at y = 0, the scale-to-fit in analyse would blow a quiet spectrum up to the full height.
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (0.0f, 1.0f);
    bool started = false;
    for (int i = 0; i < values.size(); ++i)
    {
        const float v = values.getUnchecked (i);
        // A skipped band adds no point, so the line runs straight from the last usable band to the
        // next one.
        if (v == -1.0f || v >= std::numeric_limits<float>::infinity() || std::isnan (v))
            continue;
        // A log value of 2 lands at 0.975 - 0.5 = 0.475; a difference of 2 lands at 0.5 - 0.25 =
        // 0.25.
        const float y = difference ? 0.5f - 0.125f * v : 0.975f - 0.25f * v;
        if (! started)
        {
            path.startNewSubPath (0.0f, 1.0f);
            path.lineTo (0.0f, y);
            started = true;
        }
        path.lineTo ((float) i, y);
    }
    path.lineTo ((float) values.size(), 1.0f);
}

void FFTGraphView::analyse()
{
    const int numBands = bandValues.size();
    if (trailImage.isNull() || trailImage.getWidth() < 20 || trailImage.getHeight() < 20 || ! isVisible() || numBands == 0)
        return;

    {
        // The returned pointer leads into the analyser's own melOutput, which another reader or
        // setResolution may change, so the lock is held until the copy is done. The getters take
        // the same lock again, which a CriticalSection allows on one thread.
        const juce::ScopedLock sl (analyser->readersLock);
        // At 2048 points this waits for 512 samples, above the 256 up to which getMelSpectrum
        // would just hand back its previous result.
        if (analyser->inputPipe.queue == nullptr || analyser->inputPipe.queue->getNumReady() < analyser->getSize() / 4)
            return;
        const float* values = differenceStyle ? analyser->getMelDifference (numBands) : analyser->getMelSpectrum (numBands);
        std::copy (values, values + numBands, bandValues.begin());
    }

    buildOutline (bandValues, differenceStyle, spectrumPath);
    const auto bounds = spectrumPath.getBounds();
    // Scaling to fit divides by the width and height of the bounds, so neither may be 0.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        spectrumPath.applyTransform (spectrumPath.getTransformToScaleToFit (0.0f, 0.0f, (float) trailImage.getWidth(),
                                                                            (float) trailImage.getHeight(), false));
    hasPath = true;
}

void FFTGraphView::paint (juce::Graphics& g)
{
    if (getWidth() < 50 || getHeight() < 50 || ! isShownOnScreen() || analyser == nullptr)
        return;

    // At most 30 analyses a second; paints in between reuse the outline but move the fade on.
    if (takeFrame (*this))
        analyse();

    if (hasPath)
        drawFrame (g);
}

bool FFTGraphView::frameChanged()
{
    if (analyser == nullptr)
        return false;
    if (isAnalyserActive())
        return afterglow.draws (true, 0);
    if (! hasPath)
        return false;

    // Each paint takes fadeMax down by 5 and multiplies the afterglow's alpha by trailDecay,
    // which reaches 0 within log(1/256) / log(trailDecay) paints.
    const int fadeFrames = (int) std::ceil (fadeMax / 5.0f);
    // With the default decay of 0.9 this is 53 + 1 = 54 paints against 20 for the fade, so the
    // afterglow decides. A decay of 1 would divide by log(1) = 0, hence the range check.
    const int trailFrames = trailDecay > 0.0f && trailDecay < 1.0f
                                ? (int) std::ceil (std::log (1.0 / 256.0) / std::log ((double) trailDecay)) + 1
                                : 0;
    return afterglow.draws (false, juce::jmax (fadeFrames, trailFrames));
}

bool FFTGraphView::isAnalyserActive() const
{
    // The unsigned subtraction stays right when the millisecond counter wraps. A block stamped
    // just after the clock was read gives a small negative number, which counts as active.
    const auto sinceBlock = (juce::int32) (juce::Time::getMillisecondCounter() - analyser->lastBlockTime.load());
    return sinceBlock < 101;
}

void FFTGraphView::drawFrame (juce::Graphics& g)
{
    active = isAnalyserActive();
    // The fade rises over 10 paints and falls over 20 at the default fadeMax.
    if (active && fadeLevel < fadeMax)
        fadeLevel += 10.0f;
    else if (! active && fadeLevel > 0.0f)
        fadeLevel -= 5.0f;
    fadeLevel = juce::jlimit (0.0f, fadeMax, fadeLevel);

    // Decay comes before the new outline is added, so the newest spectrum enters undimmed and
    // older ones have lost a further tenth at the default decay.
    trailImage.multiplyAllAlphas (trailDecay);
    if (! active)
        trailImage.desaturate();

    {
        // The inner scope ends this drawing context before trailImage is itself drawn into g.
        juce::Graphics trail (trailImage);
        trail.setGradientFill (fillGradient);
        const float a = fadeLevel / fadeMax;
        if (a > 0.0f)
        {
            trail.setOpacity (a * 0.125f);
            if (differenceStyle)
                trail.strokePath (spectrumPath, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            else
                trail.fillPath (spectrumPath);
        }
    }

    const auto bounds = spectrumPath.getBounds();
    if (bounds.getWidth() != 0.0f && bounds.getHeight() != 0.0f)
    {
        g.setGradientFill (fillGradient);
        g.strokePath (spectrumPath, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
    g.drawImageAt (trailImage, 0, 0);
}
