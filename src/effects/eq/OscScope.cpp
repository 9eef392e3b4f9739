/*
 * Drains the output strip's queue into a ring of samples and strokes the ring as one path into an
 * image kept between frames. Both frameChanged() and paint() drain the queue, so they share
 * ringIndex and the ring, and a paint may draw samples that frameChanged() took. Before a new
 * trace goes on, the old image is dimmed and shifted, which leaves earlier traces behind as the
 * glow.
 */
#include "effects/eq/OscScope.h"
#include "effects/eq/FrameGate.h"
#include "effects/eq/Spectrogram.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

#include <array>

OscScope::OscScope (InternalPlugin* effectToWatch)
    : queue (effectToWatch != nullptr ? effectToWatch->outNode.levelQueueLeft : nullptr),
      strip (effectToWatch != nullptr ? &effectToWatch->outNode : nullptr)
{
    // In pixels per drawn frame, at most 1.5 across and 5 down, either way. driftSpeed, drawn once
    // below, then scales the random steps of walk() for the scope's lifetime.
    drift = { (random.nextFloat() - 0.5f) * 3.0f, (random.nextFloat() - 0.5f) * 10.0f };
    fadeTerm = 0.8f;
    driftSpeed = random.nextFloat() * 10.0f;
    // Filled to full size now, because readSamples() indexes the ring up to ringSize - 1 without
    // bounds checks.
    ring.insertMultiple (0, 0.0f, ringSize);
    setOpaque (true);
}

OscScope::~OscScope() = default;

void OscScope::resized()
{
    // Rescaling the old image rather than making a new one carries the glow through a resize.
    // Below 50 pixels either way the image keeps its former size, so drawTrace() measures the
    // image and not the view.
    if (getWidth() >= 50 && getHeight() >= 50)
        traceImage = traceImage.rescaled (getWidth(), getHeight());
}

bool OscScope::frameChanged()
{
    // Read here as well as in paint: silence arriving over a silent trace changes nothing to draw.
    return afterglow.draws (readSamples(), quietFramesShown);
}

void OscScope::walk()
{
    const float s = driftSpeed;
    // With driftSpeed at 6 a step is at most 0.1 pixel across and 0.15 down. The drift has no
    // limit of its own, so drawTrace() checks it against the image size.
    drift.x += s * (random.nextFloat() - 0.5f) / 30.0f;
    drift.y += s * (random.nextFloat() - 0.5f) / 20.0f;
    fadeTerm = juce::jlimit (0.0f, 1.0f, fadeTerm + s * (random.nextFloat() - 0.5f) / 20.0f);
}

bool OscScope::readSamples()
{
    // The strip feeds the queue only while somebody reads it; a scope holding still reads on.
    if (auto* watched = strip.get())
        watched->scopeReads.markRead();
    if (queue == nullptr || queue->getNumReady() == 0)
        return false;
    // The ring's place advances with every read, so a trace whose samples all match the ones
    // they replace lies where it lay (silence over silence, say).
    std::array<float, ringSize> replaced;
    const int start = ringIndex;
    // More samples can arrive between this count and the read below. Those beyond ready have no
    // saved predecessor to compare with, so they count as a change.
    const int ready = juce::jmin (queue->getNumReady(), ringSize);
    for (int i = 0; i < ready; ++i)
        replaced[(size_t) i] = ring.getUnchecked ((start + i) % ringSize);
    const int n = queue->readToArray (ring, ringIndex);
    bool changed = n > ready;
    for (int i = 0; i < n; ++i)
    {
        auto& v = ring.getReference ((start + i) % ringSize);
        // Done before the comparison, as a NaN differs even from itself and would always report a
        // change; it would also spoil the bounds that fitTrace() scales by.
        if (! std::isfinite (v))
            v = 0.0f;
        changed = changed || i >= ready || v != replaced[(size_t) i];
    }
    // Leaves the index on the oldest sample, where fitTrace() starts: from 900, a read of 300 ends
    // at 200.
    ringIndex = (ringIndex + n) % ringSize;
    return changed;
}

juce::Path OscScope::fitTrace (const juce::Array<float>& samples, int index, float width, float height)
{
    juce::Path p;
    const int n = samples.size();
    if (n == 0)
        return p;
    // Two lone points that stroke to nothing but stretch the bounds to -1.1 .. 1.1, so a quiet
    // signal stays small instead of being scaled up to the full height.
    p.startNewSubPath (0.0f, 1.1f);
    p.startNewSubPath (0.0f, -1.1f);
    p.startNewSubPath (0.0f, samples[index % n]);
    for (int i = 1; i < n; ++i)
        p.lineTo ((float) i, samples[(index + i) % n]);

    const auto b = p.getBounds();
    // A single sample gives a path without width, which the scaling below would divide by; it is
    // returned unfitted.
    if (b.getWidth() < 0.01f || b.getHeight() <= 0.0f)
        return p;
    // For a height of 100 and bounds of -1.1 .. 1.1 the scale is 90 / 2.2, so a sample of 0 lands
    // at 45 + 5 = 50 and one of 1.1 at 95.
    p.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                          .scaled (width / b.getWidth(), 0.9f * height / b.getHeight())
                          .translated (0.0f, 0.05f * height));
    return p;
}

void OscScope::paint (juce::Graphics& g)
{
    walk();
    if (! takeFrame (*this))
        return;

    refreshColors();
    g.fillAll (findColour (StyleSheet::shadowColourId));
    if (queue == nullptr)
        return;

    // The result is not needed here, since the frame is drawn either way; the call only brings in
    // the newest samples.
    readSamples();
    float peak = 0.0f;
    for (auto v : ring)
        peak = juce::jmax (peak, v);
    drawTrace (g, juce::jlimit (0.0f, 2.0f, peak));
}

void OscScope::drawTrace (juce::Graphics& g, float m)
{
    const float unfittedWidth = (float) (ringSize - 1);
    if (unfittedWidth < 0.01f)
        return;
    lastTrace = fitTrace (ring, ringIndex, (float) getWidth(), (float) getHeight());

    // The factor stays between 0.3 and 0.9, so old traces always fade, and faster when loud: with
    // fadeTerm at 0.8 it is 0.86 for a peak of 0 and 0.46 for a peak of 2.
    traceImage.multiplyAllAlphas (juce::jlimit (0.0f, 1.0f, 0.7f + 0.2f * fadeTerm - 0.2f * m));
    const int dx = (int) drift.x, dy = (int) drift.y;
    const int w = traceImage.getWidth(), h = traceImage.getHeight();
    // A drift of 3 copies from column 0 to column 3, one of -3 from column 3 to column 0, and the
    // copied part is 3 narrower. A shift as large as the image would leave nothing to copy.
    if (std::abs (dx) < w && std::abs (dy) < h)
        traceImage.moveImageSection (juce::jmax (0, dx), juce::jmax (0, dy), juce::jmax (0, -dx), juce::jmax (0, -dy),
                                     w - std::abs (dx), h - std::abs (dy));

    const auto inner = findColour (StyleSheet::textColourId)
                           .withRotatedHue (0.35f * m)
                           .withBrightness (juce::jmin (1.0f, 0.5f + 0.5f * m))
                           .withSaturation (juce::jmin (1.0f, 0.1f + 0.9f * m));
    const auto background = findColour (StyleSheet::backgroundColourId);
    const auto outer = background.withBrightness (juce::jmin (1.0f, background.getBrightness() * (0.5f + 0.5f * m)))
                           .withSaturation (juce::jmin (1.0f, 0.1f + 0.9f * m));
    {
        // The block closes this context before the image is drawn into the view below.
        juce::Graphics trace (traceImage);
        const juce::Point<float> centre ((float) w / 2.0f, (float) h / 2.0f);
        trace.setGradientFill (juce::ColourGradient (inner, centre, outer, centre.translated ((float) w / 2.0f, 0.0f), true));
        trace.strokePath (lastTrace, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.drawImageAt (traceImage, 0, 0);
    paintShine (g, this);
    drawEdgeBands (g);
}

void OscScope::drawEdgeBands (juce::Graphics& g)
{
    const auto c = findColour (StyleSheet::widgetColourId);
    const auto bounds = getLocalBounds().toFloat();
    constexpr float depth = 4.0f;
    struct Band
    {
        Edge edge;
        juce::Rectangle<float> area;
        juce::Point<float> inner, outer;
    };
    const float w = bounds.getWidth(), h = bounds.getHeight();
    // The gradients run from 4 pixels inside the view out to its edge. Their other coordinate can
    // stay 0, because a linear gradient does not vary across its axis.
    const Band bands[] = {
        { Edge::right, bounds.withLeft (w - depth), { w - depth, 0.0f }, { w, 0.0f } },
        { Edge::left, bounds.withWidth (depth), { depth, 0.0f }, { 0.0f, 0.0f } },
        { Edge::top, bounds.withHeight (depth), { 0.0f, depth }, { 0.0f, 0.0f } },
        { Edge::bottom, bounds.withTop (h - depth), { 0.0f, h - depth }, { 0.0f, h } },
    };
    for (const auto& band : bands)
    {
        const auto lit = c.withMultipliedBrightness (getBevelBrightness (this, band.edge));
        g.setGradientFill (juce::ColourGradient (lit.withAlpha ((juce::uint8) 26), band.inner, lit, band.outer, false));
        g.fillRect (band.area);
    }
}
