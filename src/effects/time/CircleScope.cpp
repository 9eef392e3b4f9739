/*
 * Turns the ring modulator's queued samples into an animated polar trace with a fading trail. The
 * drawing happens in frameChanged(), which calls refreshGraph() to render into the kept image;
 * paint() only copies that image to the screen. Colour, zoom, rotation, fade and speed carry over
 * from frame to frame and wander by small random steps within limits.
 */
#include "effects/time/CircleScope.h"
#include "effects/time/RingModProcessor.h"

CircleScope::CircleScope (RingModProcessor& p) : processor (p)
{
    setOpaque (true);
    // This size caps what one frame reads from the queue at 512 samples.
    readBuffer.insertMultiple (0, 0.0f, 512);
    linkXY (processor.getControlParameter (RingModProcessor::freqIndex), processor.getControlParameter (RingModProcessor::mixIndex));
}

CircleScope::~CircleScope() = default;

float CircleScope::random() { return juce::jmin (0.9999999f, juce::Random::getSystemRandom().nextFloat()); }

void CircleScope::resized()
{
    // A layout at the same size keeps the image, and with it the trail.
    if (getWidth() > 0 && getHeight() > 0 && (image.getWidth() != getWidth() || image.getHeight() != getHeight()))
        image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
}

bool CircleScope::frameChanged()
{
    // A frame takes at least 10 samples; without them the trail fades by at least a tenth a
    // frame, so after quietFramesShown frames the image is clear and stays so: nothing to draw.
    if (! afterglow.draws (processor.scopeQueue->getNumReady() >= 10, quietFramesShown))
        return false;

    refreshGraph();
    return true;
}

void CircleScope::refreshGraph()
{
    if (! image.isValid())
        return;

    const float w = (float) image.getWidth(), h = (float) image.getHeight();
    const float x = getXParam() != nullptr ? getXParam()->getValue() : 0.0f;
    const float y = getYParam() != nullptr ? getYParam()->getValue() : 0.0f;

    hueDrift = juce::jlimit (-0.025f, 0.025f, hueDrift + 0.015f * (0.5f - random()));
    // The pad's height biases this walk: at y = 1 the average step is +0.0125 a frame, at y = 0 it
    // is -0.0125, and at 0.5 it has no drift.
    saturation = juce::jlimit (0.0f, 1.0f, saturation + 0.1f * ((y - 0.5f) * 0.25f + 0.5f - random()));
    zoom = juce::jlimit (-0.02f, 0.1f, zoom + 0.005f - 0.01f * random());
    rotation = juce::jlimit (-0.04f, 0.04f, rotation + 0.005f - 0.01f * random());
    // The quiet-frame count relies on the 0.9 limit: 0.9 to the power 80 is about 0.0002, below
    // one alpha step of 255. A higher limit needs more quiet frames.
    fade = juce::jlimit (0.6f, 0.9f, fade + 0.01f * (0.5f - random()));
    colour = colour.withRotatedHue (x * hueDrift).withSaturation (saturation).withAlpha (1.0f);

    const float v = speed + 0.0005f - 0.001f * random();
    const float clamped = juce::jlimit (-0.005f, 0.005f, v);
    // A speed close to zero is thrown to the other side, so the trace reverses instead of
    // lingering: 0.00005 becomes -0.0005.
    speed = (std::abs (v) <= 0.0001f && clamped == v) ? -10.0f * v : clamped;

    const int n = juce::jmin (processor.scopeQueue->getNumReady(), readBuffer.size());
    processor.scopeQueue->readFrom (readBuffer.getRawDataPointer(), n);

    juce::Path trace;
    const auto previousLast = lastPoint;
    if (n >= 10)
    {
        // Keeps the path to about 150 points: 512 samples give a step of about 3.4, while 150 or
        // fewer use each sample.
        const float step = juce::jmax ((float) n / 150.0f, 1.0f);
        const float k = 0.25f * juce::jmin (w, h);
        for (float t = 0.0f; t < (float) n; t += step)
        {
            const float s = readBuffer[(int) t];
            phase += speed;
            // The weight falls from 1 at the oldest sample towards 0 at the newest. The transform
            // is still the previous frame's here, so the trace starts turned and zoomed like the
            // trail and eases into its plain position.
            const float u = 1.0f - t / (float) n;
            const juce::Point<float> p (w / 2 + k * s * std::cos (phase), h / 2 + k * s * std::sin (phase));
            const auto q = p.transformedBy (transform);
            const auto point = p + (q - p) * u;
            if (t == 0.0f)
                trace.startNewSubPath (point);
            else
                trace.lineTo (point);
            lastPoint = point;
        }
    }

    // The trail: the kept image fades and is drawn onto itself turned and zoomed.
    image.multiplyAllAlphas (fade);
    transform = juce::AffineTransform::rotation (rotation * juce::MathConstants<float>::halfPi, w / 2, h / 2)
                    .scaled (1.0f + zoom, 1.0f + zoom, w / 2, h / 2);
    // The copy is the source, since the image is cleared before it is drawn into again.
    const auto copy = image.createCopy();
    image.clear (image.getBounds());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (copy, transform);

    // Silence puts all points at the centre, which leaves empty bounds and nothing to stroke.
    if (! trace.getBounds().isEmpty())
    {
        g.setGradientFill (juce::ColourGradient (colour.withMultipliedAlpha (fade), previousLast, colour, lastPoint, true));
        g.strokePath (trace, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w / 2, h / 2, colour.withRotatedHue (0.2f), w / 4, h / 4, true));
        g.strokePath (trace, juce::PathStrokeType (1.2f));
    }
}

void CircleScope::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c0f14));
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}
