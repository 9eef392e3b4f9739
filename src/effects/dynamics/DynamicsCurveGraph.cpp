#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/StyleSheet.h"

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor* compressorToShow)
    : compressor (compressorToShow)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    inLevels.insertMultiple (0, 0.0f, ringSize);
    outLevels.insertMultiple (0, 0.0f, ringSize);
    setOpaque (false);
}

DynamicsCurveGraph::~DynamicsCurveGraph() = default;

float DynamicsCurveGraph::xOfLevel (float dB, float width) noexcept { return (1.0f - DynamicsScale::fractionOf (dB)) * width; }
float DynamicsCurveGraph::yOfLevel (float dB, float height) noexcept { return DynamicsScale::fractionOf (dB) * height; }

//==============================================================================
void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    auto& threshold = compressor->param (CompressorProcessor::thresholdIndex);
    auto& ratio = compressor->param (CompressorProcessor::ratioIndex);
    threshold.startGesture();
    ratio.startGesture();
    setFromPointer (e.position, true);
}

void DynamicsCurveGraph::mouseDrag (const juce::MouseEvent& e) { setFromPointer (e.position, false); }

void DynamicsCurveGraph::mouseUp (const juce::MouseEvent&)
{
    compressor->param (CompressorProcessor::thresholdIndex).endGesture();
    compressor->param (CompressorProcessor::ratioIndex).endGesture();
}

void DynamicsCurveGraph::setFromPointer (juce::Point<float> p, bool pressed)
{
    const float w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    auto& threshold = compressor->param (CompressorProcessor::thresholdIndex);
    auto& ratio = compressor->param (CompressorProcessor::ratioIndex);
    const float fy = juce::jlimit (0.0f, 1.0f, p.y / h);
    // A press reads the shaped scale under the pointer; a drag moves linearly in dB.
    const float value = pressed ? threshold.toNormalised (DynamicsScale::decibelsAt (fy, floorDb, scaleExponent)) : 1.0f - fy;
    threshold.updateValue (value, true, 0.0);
    ratio.updateValue (juce::jlimit (0.0f, 1.0f, p.x / w), true, 0.0);
}

//==============================================================================
void DynamicsCurveGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    if (trailImage.getWidth() != w || trailImage.getHeight() != h)
        trailImage = trailImage.rescaled (w, h, juce::Graphics::highResamplingQuality);
    trailCopy = juce::Image (juce::Image::ARGB, w, h, true);

    inBar = juce::ColourGradient (juce::Colours::grey, 0.0f, (float) h, juce::Colours::grey, 0.0f, 0.0f, false);
    for (int k = 1; k < numBins; ++k)
        inBar.addColour ((double) k / numBins, juce::Colours::green);
    outBar = inBar;
}

void DynamicsCurveGraph::rebuildCurve()
{
    const int w = getWidth(), h = getHeight();
    const auto curve = compressor->readGainCurve();
    curvePath.clear();
    // Three empty sub-paths: the bounds always span the whole graph.
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath ((float) w, (float) h);
    curvePath.startNewSubPath (0.0f, (float) h);
    for (int x = 0; x < w; ++x)
    {
        const float inDb = DynamicsScale::decibelsAt (1.0f - (float) x / (float) w, floorDb, scaleExponent);
        const float outDb = juce::jlimit (-60.0f, 0.0f, inDb - CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, inDb / 20.0f)));
        curvePath.lineTo ((float) x, yOfLevel (outDb, (float) h));
    }
}

void DynamicsCurveGraph::fadeTrail()
{
    trailImage.multiplyAllAlphas (0.9f);
    if (trailCopy.getWidth() != trailImage.getWidth() || trailCopy.getHeight() != trailImage.getHeight())
        trailCopy = juce::Image (juce::Image::ARGB, trailImage.getWidth(), trailImage.getHeight(), true);
    trailCopy.clear (trailCopy.getBounds());
    {
        juce::Graphics c (trailCopy);
        c.drawImageAt (trailImage, 0, 0);
    }
    trailImage.clear (trailImage.getBounds());
    juce::Graphics t (trailImage);
    t.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Shrinks by 0.5 % towards (width / 2, 0.9 height): old points drift and fade there.
    const float w = (float) getWidth(), h = (float) getHeight();
    t.drawImageTransformed (trailCopy, juce::AffineTransform (0.995f, 0.0f, 0.0025f * w, 0.0f, 0.995f, 0.0045f * h));
}

int DynamicsCurveGraph::drawNewPoints (float thresholdY)
{
    const int nIn = compressor->curveInQueue->readToArray (inLevels, readIndex);
    const int nOut = compressor->curveOutQueue->readToArray (outLevels, readIndex);
    const int n = juce::jmin (nIn, nOut);
    const float w = (float) getWidth(), h = (float) getHeight();
    const float sx = (float) trailImage.getWidth() / juce::jmax (1.0f, w), sy = (float) trailImage.getHeight() / juce::jmax (1.0f, h);
    const auto accent = findColour (StyleSheet::accentColourId);

    juce::Graphics t (trailImage);
    t.addTransform (juce::AffineTransform::scale (sx, sy));
    for (int i = 0; i < n; ++i)
    {
        juce::FloatVectorOperations::multiply (inHistogram.data(), 0.995f, numBins);
        juce::FloatVectorOperations::multiply (outHistogram.data(), 0.995f, numBins);
        const int k = (readIndex + i) % ringSize;
        const float vIn = 1.0f - DynamicsScale::fractionOf (DynamicsScale::toDecibels (inLevels[k]), floorDb, scaleExponent);
        const float uOut = DynamicsScale::fractionOf (DynamicsScale::toDecibels (outLevels[k]), floorDb, scaleExponent);
        inHistogram[(size_t) juce::jlimit (0, numBins - 1, (int) (59.0f * vIn))] = 1.0f;
        outHistogram[(size_t) juce::jlimit (0, numBins - 1, (int) (59.0f * (1.0f - uOut)))] = 1.0f;

        // A batch of one counts as its newest point.
        const float ramp = n > 1 ? (float) i / (float) (n - 1) : 1.0f;
        t.setColour (accent.withAlpha ((0.9f + 0.1f * ramp) * 0.33f).withRotatedHue (std::abs (uOut * h - thresholdY) / 40.0f * 0.03f));
        t.fillEllipse (vIn * w - 2.0f, uOut * h - 2.0f, 4.0f, 4.0f);
        lastPoint = { vIn, uOut };
        hasMarker = true;
    }
    return n;
}

void DynamicsCurveGraph::drawLevelBars()
{
    const auto accent = findColour (StyleSheet::accentColourId);
    for (auto [bar, histogram] : { std::pair { &inBar, &inHistogram }, std::pair { &outBar, &outHistogram } })
    {
        if (bar->getNumColours() != numBins + 1)
            return;
        for (int k = 0; k < numBins; ++k)
        {
            const float v = juce::jlimit (0.0f, 1.0f, (*histogram)[(size_t) k]);
            bar->setColour (k, accent.withAlpha (v).withRotatedHue (0.2f * v));
        }
        bar->setColour (numBins, accent.withAlpha (0.0f));
    }
    const float sx = (float) trailImage.getWidth() / juce::jmax (1.0f, (float) getWidth());
    juce::Graphics t (trailImage);
    t.addTransform (juce::AffineTransform::scale (sx, (float) trailImage.getHeight() / juce::jmax (1.0f, (float) getHeight())));
    t.setGradientFill (inBar);
    t.fillRect (0.0f, 0.0f, 4.0f, (float) getHeight());
    t.setGradientFill (outBar);
    t.fillRect ((float) getWidth() - 4.0f, 0.0f, 4.0f, (float) getHeight());
}

void DynamicsCurveGraph::drawMarker (juce::Graphics& g, int)
{
    if (! hasMarker)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float vIn = lastPoint.x;
    const float xIn = vIn * w, yOut = lastPoint.y * h;
    const auto accent = findColour (StyleSheet::accentColourId);
    g.setColour (accent.withAlpha ((juce::uint8) 0x80).withRotatedHue (0.1f * vIn));
    g.fillEllipse (xIn - 3.5f, yOut - 3.5f, 7.0f, 7.0f);
    const auto edge = accent.withAlpha (1.0f).withRotatedHue (0.12f * vIn);
    g.setColour (edge);
    g.drawEllipse (xIn - 3.5f, yOut - 3.5f, 7.0f, 7.0f, 1.0f);
    // From the unity diagonal down to the point: its length is the gain change.
    g.drawLine (xIn, (1.0f - vIn) * h, xIn, yOut, 2.0f);
}

void DynamicsCurveGraph::paint (juce::Graphics& g)
{
    refreshColors();
    rebuildCurve();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto outline = findColour (StyleSheet::outlineColourId);

    g.fillAll (findColour (StyleSheet::shadowColourId).withAlpha ((juce::uint8) 0xa8));

    juce::Path unity;
    unity.addTriangle (0.0f, h, w, 0.0f, w, h);
    g.setGradientFill (juce::ColourGradient (outline.withAlpha ((juce::uint8) 0x26), w / 2.0f, h / 2.0f,
                                             outline.withAlpha ((juce::uint8) 0), w / 2.0f + 0.05f * h, h / 2.0f + 0.05f * w, false));
    g.fillPath (unity);

    fadeTrail();
    const float thresholdY = yOfLevel (ParameterSetup::valueOf (compressor->param (CompressorProcessor::thresholdIndex)), h);
    const int n = drawNewPoints (thresholdY);
    drawLevelBars();

    g.setColour (outline);
    g.strokePath (curvePath, juce::PathStrokeType (1.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    readIndex = (readIndex + n) % ringSize;
    g.drawImage (trailImage, getLocalBounds().toFloat());
    drawMarker (g, n);

    g.setColour (outline.withAlpha ((juce::uint8) 0xa8));
    g.drawLine (4.0f, thresholdY, w - 4.0f, thresholdY, 1.75f);
}
