/*
 * Turns the samples waiting in two queues into a picture: paint clears the image, refreshGraph
 * reads the queues, plots the points and builds a path, and strokeTrace strokes it and lays a
 * transformed copy on top. The level and the drift values carry over between frames, so colour and
 * movement change gradually. frameChanged only looks at the queue and leaves the samples for the
 * paint.
 */
#include "effects/eq/Goniometer.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A sample fit to plot: non-finite counts as 0, and far beyond full scale stops growing. */
float plottable (float x) noexcept { return std::isfinite (x) ? juce::jlimit (-8.0f, 8.0f, x) : 0.0f; }

// Stays below 1, so a step such as 0.01 - 0.02 * r lies between -0.01 and 0.01.
float nextRandom() { return juce::jmin (0.9999999f, juce::Random::getSystemRandom().nextFloat()); }
}   // namespace

Goniometer::Goniometer (LockFreeQueue::Ptr leftQueue, LockFreeQueue::Ptr rightQueue)
    : left (std::move (leftQueue)), right (std::move (rightQueue))
{
    setOpaque (true);
    leftBuffer.insertMultiple (0, 0.0f, 200);
    rightBuffer.insertMultiple (0, 0.0f, 200);
}

Goniometer::~Goniometer() = default;

void Goniometer::resized()
{
    if (getWidth() >= 100 && getHeight() >= 100)
        scopeImage = scopeImage.rescaled (getWidth(), getHeight());
}

void Goniometer::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::shadowColourId));
    if (getWidth() < 20 || getHeight() < 20)
        return;
    // refreshGraph draws nothing when fewer than 20 samples wait, so without this the last trace
    // would stay on screen.
    scopeImage.clear (scopeImage.getBounds());
    refreshGraph();
    g.drawImage (scopeImage, getLocalBounds().toFloat());
}

bool Goniometer::frameChanged()
{
    // Each paint draws only what arrived since the last one: with nothing, an empty scope.
    const bool drawing = left != nullptr && right != nullptr && left->getNumReady() >= 20;
    // With 512 samples waiting, then 0, then 0 again, the answers are true, true, false: the
    // second frame erases the trace.
    const bool changed = drawing || tracing;
    tracing = drawing;
    return changed;
}

float Goniometer::pointLevel (float l, float r) noexcept
{
    // Samples of 1 and 1 give 0 dB and level 1; 0.1 and 0.1 give -20 dB and 0.8. Silence is
    // handled apart because log10 (0) is minus infinity.
    const float a = std::abs (l * 0.5f) + std::abs (r * 0.5f);
    const float d = a > 0.0f ? juce::jmax (20.0f * std::log10 (a), -100.0f) + 100.0f : 0.0f;
    return juce::jlimit (0.0f, 1.0f, d / 100.0f);
}

juce::Colour Goniometer::pointColour (float v) const
{
    return findColour (StyleSheet::textColourId).withRotatedHue (0.5f * v).withSaturation (0.4f + 0.6f * std::sqrt (v)).withAlpha (1.0f);
}

bool Goniometer::driftsNow() const
{
    const auto position = sharedData->playHead.getPositionInfo();
    const auto signature = position.getTimeSignature();
    if (! signature.hasValue() || signature->numerator == 0)
        return true;
    const double ppq = position.getPpqPosition().orFallback (0.0);
    // The integer cast below is undefined for a value that does not fit.
    if (! std::isfinite (ppq) || std::abs (ppq) > 1.0e12)
        return true;
    // In 4/4 a position of 8.7 truncates to 8 and drifts, while 9.2 truncates to 9 and does not.
    return (juce::int64) ppq % signature->numerator == 0;
}

void Goniometer::refreshGraph()
{
    if (left == nullptr || right == nullptr)
        return;
    const int n = left->getNumReady();
    if (n < 20)
        return;

    // Both buffers end up at least n long, because the loop below indexes both up to n.
    if (leftBuffer.size() < n || rightBuffer.size() < n)
    {
        leftBuffer.resize (n);
        rightBuffer.resize (n);
    }
    left->readToArray (leftBuffer, 0);
    right->readToArray (rightBuffer, 0);

    if (driftsNow())
    {
        zoom = juce::jlimit (0.95f, 1.5f, zoom + 0.01f - 0.02f * nextRandom());
        turn = juce::jlimit (-0.05f, 0.05f, turn + 0.01f - 0.02f * nextRandom());
        fade = juce::jlimit (0.5f, 0.99f, fade + 0.05f - 0.1f * nextRandom());
    }
    scopeImage.multiplyAllAlphas (fade);

    const int w = scopeImage.getWidth(), h = scopeImage.getHeight();
    juce::Path path;
    for (int i = 0; i < n; ++i)
    {
        const float l = plottable (leftBuffer[i]);
        const float r = plottable (rightBuffer[i]);
        // Full scale reaches a quarter of the image from the centre: at 600 pixels wide, l = 1
        // gives 300 + 150 = 450. Points outside the image are ignored by setPixelAt.
        const juce::Point<float> point ((float) (w / 2 + (int) (l * (float) (w / 4))), (float) (h / 2 + (int) (r * (float) (h / 4))));
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);

        const float v = pointLevel (l, r);
        scopeImage.setPixelAt ((int) point.x, (int) point.y, pointColour (v));
        // A running average that moves 0.4 % per point. Since v is 0..1 it stays in that range, as
        // the colour factors in strokeTrace need.
        level = 0.996f * level + 0.004f * v;
    }
    strokeTrace (path, w, h);
}

void Goniometer::strokeTrace (const juce::Path& path, int w, int h)
{
    const float lambda = level;
    const auto c = findColour (StyleSheet::textColourId).withRotatedHue (0.05f + 0.6f * lambda).withBrightness (0.25f + 0.75f * lambda).withSaturation (lambda);
    const auto c2 = c.withRotatedHue (0.1f);
    const juce::Point<float> centre ((float) w / 2.0f, (float) h / 2.0f);
    juce::ColourGradient gradient (c.withAlpha ((juce::uint8) 128), centre, c2.withAlpha ((juce::uint8) 26), { 0.0f, 0.0f }, true);
    gradient.addColour (0.4f + 0.2f * lambda, c2.withAlpha ((juce::uint8) 76));

    juce::Graphics g (scopeImage);
    g.setGradientFill (gradient);
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A separate copy, so that the drawing does not read the pixels it is writing. A turn of 0.05
    // is 0.05 * 90 = 4.5 degrees.
    const auto copy = scopeImage.createCopy();
    g.drawImageTransformed (copy, juce::AffineTransform::rotation (turn * juce::MathConstants<float>::halfPi, centre.x, centre.y)
                                      .scaled (zoom, zoom, centre.x, centre.y));
}

void Goniometer::mouseDown (const juce::MouseEvent& e)
{
    auto* x = getXParam();
    if (x == nullptr)
        return;
    x->startGesture();
    x->updateValue ((float) e.x / (float) getWidth(), true, 0.0);
    if (auto* y = getYParam())
    {
        y->startGesture();
        // Screen y grows downwards, so it is inverted: the top edge gives 1.
        y->updateValue (1.0f - (float) e.y / (float) getHeight(), true, 0.0);
    }
}

void Goniometer::mouseDrag (const juce::MouseEvent& e)
{
    auto* x = getXParam();
    if (x == nullptr)
        return;
    // Clamped because a drag goes on when the mouse leaves the component.
    x->updateValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);
    if (auto* y = getYParam())
        y->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
}

void Goniometer::mouseUp (const juce::MouseEvent&)
{
    for (auto* p : { getXParam(), getYParam() })
        if (p != nullptr)
            p->endGesture();
}
