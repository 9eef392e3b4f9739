/*
 * Draws a compressor's transfer curve with its live operating points and turns pointer positions
 * into threshold and ratio values. A paint samples the gain curve into curvePath, one point per
 * pixel column, then lets the trail fade and take new points from the compressor's two curve
 * queues before the layers are drawn. Pointer input runs the other way: mouseDown opens a gesture
 * on both parameters, setFromPointer writes them and mouseUp closes the gestures.
 */
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/StyleSheet.h"

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor* compressorToShow)
    : compressor (compressorToShow)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // paint fills the background at alpha 0xa8 of 0xff, so the parent has to be drawn behind it.
    setOpaque (false);
}

DynamicsCurveGraph::~DynamicsCurveGraph() = default;

// The two axes mirror one fraction: -21.2 dB gives 0.5 on both, and 0 dB is the right or the top
// edge. Both functions use the scale's default floor and exponent, so floorDb and scaleExponent
// must stay at -60 and 1.5 for rebuildCurve's axes to agree.
float DynamicsCurveGraph::xOfLevel (float dB, float width) noexcept { return (1.0f - DynamicsScale::fractionOf (dB)) * width; }
float DynamicsCurveGraph::yOfLevel (float dB, float height) noexcept { return DynamicsScale::fractionOf (dB) * height; }

//==============================================================================
void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    auto& threshold = compressor->param (CompressorProcessor::thresholdIndex);
    auto& ratio = compressor->param (CompressorProcessor::ratioIndex);
    // Both gestures open before the first value is written, so the press itself falls inside them.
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
    // 0 at the top and 1 at the bottom; a drag that leaves the graph is held at the edge. Halfway
    // down, a press asks for -60 x 0.5^1.5, about -21.2 dB, while a drag passes 0.5 as the
    // normalised value.
    const float fy = juce::jlimit (0.0f, 1.0f, p.y / h);
    // A press reads the shaped scale under the pointer; a drag moves linearly in dB.
    const float value = pressed ? threshold.toNormalised (DynamicsScale::decibelsAt (fy, floorDb, scaleExponent)) : 1.0f - fy;
    threshold.updateValue (value, true, 0.0);
    ratio.updateValue (juce::jlimit (0.0f, 1.0f, p.x / w), true, 0.0);
}

//==============================================================================
void DynamicsCurveGraph::resized() { trail.resize (getWidth(), getHeight()); }

void DynamicsCurveGraph::rebuildCurve()
{
    const int w = getWidth(), h = getHeight();
    const auto curve = compressor->readGainCurve();
    curvePath.clear();
    // Three empty sub-paths: the bounds always span the whole graph.
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath ((float) w, (float) h);
    // The curve's line continues from this start at the bottom left, so it has to stay the last of
    // the three.
    curvePath.startNewSubPath (0.0f, (float) h);
    for (int x = 0; x < w; ++x)
    {
        // Halfway across, inDb is about -21.2; a gain change of 6 dB takes it to -27.2, which
        // yOfLevel puts at 0.59 of the height, under the diagonal's 0.5.
        const float inDb = DynamicsScale::decibelsAt (1.0f - (float) x / (float) w, floorDb, scaleExponent);
        const float outDb = juce::jlimit (-60.0f, 0.0f, inDb - CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, inDb / 20.0f)));
        curvePath.lineTo ((float) x, yOfLevel (outDb, (float) h));
    }
}

void DynamicsCurveGraph::drawMarker (juce::Graphics& g)
{
    if (! trail.hasPoint)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float vIn = trail.lastPoint.x;
    const float xIn = vIn * w, yOut = trail.lastPoint.y * h;
    const auto accent = findColour (StyleSheet::accentColourId);
    g.setColour (accent.withAlpha ((juce::uint8) 0x80).withRotatedHue (0.1f * vIn));
    g.fillEllipse (xIn - 3.5f, yOut - 3.5f, 7.0f, 7.0f);
    const auto edge = accent.withAlpha (1.0f).withRotatedHue (0.12f * vIn);
    g.setColour (edge);
    g.drawEllipse (xIn - 3.5f, yOut - 3.5f, 7.0f, 7.0f, 1.0f);
    // From the unity diagonal down to the point: its length is the gain change.
    g.drawLine (xIn, (1.0f - vIn) * h, xIn, yOut, 2.0f);
}

bool DynamicsCurveGraph::frameChanged()
{
    // Every key is asked, so each keeps what this frame saw.
    const bool values = shownValues.changed (*compressor);
    const bool mode = keyChanged (shownMode, compressor->compressorMode.load());
    return ! trail.isStill (*compressor->curveInQueue, *compressor->curveOutQueue) || values || mode || isMouseOverOrDragging();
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
    // The gradient's step (0.05 h, 0.05 w) is at right angles to the diagonal (w, -h) for any
    // shape: at 200 x 100, (5, 10) against (200, -100). The tint therefore fades evenly away from
    // the unity line.
    g.setGradientFill (juce::ColourGradient (outline.withAlpha ((juce::uint8) 0x26), w / 2.0f, h / 2.0f,
                                             outline.withAlpha ((juce::uint8) 0), w / 2.0f + 0.05f * h, h / 2.0f + 0.05f * w, false));
    g.fillPath (unity);

    // Fading comes before the new points, which would otherwise be dimmed in the frame they
    // arrive.
    trail.fade (w, h);
    const float thresholdY = yOfLevel (ParameterSetup::valueOf (compressor->param (CompressorProcessor::thresholdIndex)), h);
    const auto accent = findColour (StyleSheet::accentColourId);
    // A batch of one counts as its newest point; the hue turns with the distance from the threshold.
    trail.drawNewPoints (*compressor->curveInQueue, *compressor->curveOutQueue, w, h, [&] (int k, int n, juce::Point<float> centre) {
        const float ramp = n > 1 ? (float) k / (float) (n - 1) : 1.0f;
        return accent.withAlpha ((0.9f + 0.1f * ramp) * 0.33f).withRotatedHue (std::abs (centre.y - thresholdY) / 40.0f * 0.03f);
    });
    trail.drawLevelBars (accent, 0.2f, w, h);

    g.setColour (outline);
    g.strokePath (curvePath, juce::PathStrokeType (1.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The trail's calls take no Graphics, so what they drew reaches the screen with this image,
    // over the curve but under the marker and threshold line.
    g.drawImage (trail.image, getLocalBounds().toFloat());
    drawMarker (g);

    g.setColour (outline.withAlpha ((juce::uint8) 0xa8));
    g.drawLine (4.0f, thresholdY, w - 4.0f, thresholdY, 1.75f);
}
