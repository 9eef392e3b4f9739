/*
 * Base of the graphs that control two parameters with one handle. The constructor or linkXY binds
 * the parameters, and mouse events write them as one gesture from press to release. Painting goes
 * through an off-screen image: a live graph clears it, lets refreshGraph fill it and puts the
 * handle on top, while a disabled one shows its last picture in grey. handleKey gathers the
 * handle's state so that a subclass can tell whether a new frame is needed.
 */
#include "ui/modulation/XY_Graph.h"
#include "framework/InternalPlugin.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

namespace
{
MidiParam* paramOf (InternalPlugin* plugin, int index)
{
    return plugin != nullptr ? plugin->params[index] : nullptr;
}
}   // namespace

XY_Graph::XY_Graph (InternalPlugin* p, int xIndex, int yIndex) : plugin (p)
{
    // An opaque component must cover all of its area; the fill at the start of paint does that,
    // even when the graph is too small for the rest.
    setOpaque (true);
    // Nothing is linked while the plug-in loads or saves, or when an index is -1; linkXY can bind
    // the parameters later.
    if (plugin != nullptr && ! plugin->isLoading() && xIndex != -1 && yIndex != -1 && ! plugin->isSaving())
    {
        xParam = paramOf (plugin, xIndex);
        yParam = paramOf (plugin, yIndex);
    }
}

XY_Graph::~XY_Graph() = default;

void XY_Graph::linkXY (InternalPlugin* p, int xIndex, int yIndex)
{
    plugin = p;
    xParam = paramOf (plugin, xIndex);
    yParam = paramOf (plugin, yIndex);
}

bool XY_Graph::isLive() const
{
    if (! isEnabled())
        return false;
    // Without a plug-in, being enabled is enough, which is the case for a graph built on a
    // generator alone.
    return plugin == nullptr || plugin->enabledParam.getValueObject()->value.load() != 0.0f;
}

XY_Graph::HandleKey XY_Graph::handleKey() const
{
    const auto* x = xParam.get();
    const auto* y = yParam.get();
    const auto* xo = x != nullptr ? x->getValueObject() : nullptr;
    const auto* yo = y != nullptr ? y->getValueObject() : nullptr;
    // These are the values paintHandle places the handle by, along with the live state that
    // decides whether it is drawn.
    return { isLive(), x != nullptr ? x->getValue() : 0.0f, y != nullptr ? y->getValue() : 0.0f,
             xo != nullptr ? xo->modOffset.load() : 0.0f, yo != nullptr ? yo->modOffset.load() : 0.0f,
             isModulated (xo), isModulated (yo) };
}

bool XY_Graph::isModulated (const ParameterValueObject* valueObject) noexcept
{
    if (valueObject == nullptr)
        return false;
    float sum = 0.0f;
    for (float depth : valueObject->mod_scalars)
        sum += depth;
    return sum != 0.0f;
}

//==============================================================================
void XY_Graph::mouseDown (const juce::MouseEvent& e)
{
    // The X parameter gates all three mouse handlers: without it Y is left alone too.
    auto* x = xParam.get();
    if (x == nullptr)
        return;

    const auto pos = e.getPosition();
    // The gesture opens before the first write, so the whole drag up to endGesture in mouseUp
    // counts as one change.
    x->startGesture();
    x->updateValue ((float) pos.x / (float) getWidth(), true, 0.0);
    if (auto* y = yParam.get())
    {
        y->startGesture();
        y->updateValue (1.0f - (float) pos.y / (float) getHeight(), true, 0.0);
    }
}

void XY_Graph::mouseDrag (const juce::MouseEvent& e)
{
    // Hidden before the test for X, just as mouseUp restores it before its own test, so the cursor
    // comes back even on an unlinked graph.
    setMouseCursor (juce::MouseCursor::NoCursor);
    auto* x = xParam.get();
    if (x == nullptr)
        return;

    const auto pos = e.getPosition();
    // A drag goes on outside the component, so the fractions are clamped. In a graph of 200 x 100
    // px the point (250, 25) gives X = 1 and Y = 0.75.
    x->updateValue (juce::jlimit (0.0f, 1.0f, (float) pos.x / (float) getWidth()), true, 0.0);
    if (auto* y = yParam.get())
        y->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) pos.y / (float) getHeight()), true, 0.0);
}

void XY_Graph::mouseUp (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    auto* x = xParam.get();
    if (x == nullptr)
        return;

    x->endGesture();
    if (auto* y = yParam.get())
        y->endGesture();
}

//==============================================================================
void XY_Graph::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::shadowColourId));
    g.setOpacity (1.0f);

    // Paint only runs while showing, except for snapshots and benchmarks, which must draw.
    const int w = getWidth(), h = getHeight();
    if (w < 20 || h < 20)
        return;

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);
    if (isLive())
    {
        // The image outlives the frame, so without clearing, each new curve would be drawn over
        // the earlier ones.
        graphImage.clear (graphImage.getBounds());
        refreshGraph();
        g.drawImage (graphImage, area);

        auto* x = xParam.get();
        auto* y = yParam.get();
        if (drawHandle && x != nullptr && y != nullptr)
            paintHandle (g, *x, *y);
    }
    else
    {
        // refreshGraph is not called here; the image still holds the last live picture, and taking
        // the colour out of it again changes nothing.
        graphImage.desaturate();
        g.drawImage (graphImage, area);
    }

    paintInfo (g);
    if (sharedData->debugMode.load())
        paintFrameRate (g);
    paintShine (g, this);
}

void XY_Graph::paintHandle (juce::Graphics& g, MidiParam& x, MidiParam& y)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float vx = x.getValue(), vy = y.getValue();
    // Values grow upwards and pixels downwards: X = 0.25 and Y = 0.75 in 200 x 100 px put the
    // handle at (50, 25).
    const juce::Point<float> base (vx * w, (1.0f - vy) * h);
    const auto accent = findColour (StyleSheet::accentColourId);

    const auto circle = [&g] (juce::Point<float> centre, juce::Colour fill, juce::Colour outline) {
        const auto bounds = juce::Rectangle<float> (2.0f * handleRadius, 2.0f * handleRadius).withCentre (centre);
        g.setColour (fill.withAlpha ((juce::uint8) 0x99));
        g.fillEllipse (bounds);
        g.setColour (outline);
        g.drawEllipse (bounds, 1.3f);
    };

    const auto* xo = x.getValueObject();
    const auto* yo = y.getValueObject();
    // Without modulation one accent-coloured circle is enough. Otherwise a grey circle marks the
    // set values and a coloured one the modulated values.
    if (! isModulated (xo) && ! isModulated (yo))
    {
        circle (base, accent, accent);
        return;
    }

    const auto grey = accent.withSaturation (0.0f);
    circle (base, grey, grey);

    const auto mod = xo->modColour.load().interpolatedWith (yo->modColour.load(), 0.5f);
    // A third of the colour's own alpha: an opaque 255 becomes 84.
    const auto faint = mod.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (0.33f * (float) mod.getAlpha())));
    // The offset can push a value past its end, so 0.9 + 0.3 is drawn at 1.0 and the circle's
    // centre stays within the graph.
    const float mx = juce::jlimit (0.0f, 1.0f, vx + xo->modOffset.load());
    const float my = juce::jlimit (0.0f, 1.0f, vy + yo->modOffset.load());
    const juce::Point<float> moved (mx * w, (1.0f - my) * h);
    circle (moved, mod, faint);

    const float d = base.getDistanceFrom (moved);
    // The line is shortened by half of minLineDistance at each end. Below that distance its ends
    // would cross, and at zero distance there is no direction to divide out.
    if (d > minLineDistance)
    {
        const auto step = (moved - base) / d;
        g.setColour (faint);
        g.drawLine (juce::Line<float> (base + step * (0.5f * minLineDistance), moved - step * (0.5f * minLineDistance)), 1.0f);
    }
}

void XY_Graph::paintFrameRate (juce::Graphics& g)
{
    // While the user holds the graph the readout keeps its value: mouse events repaint too.
    if (! isMouseButtonDown())
    {
        const auto now = juce::Time::currentTimeMillis();
        // The clock counts milliseconds: 50 ms since the last frame gives 20.
        framesPerSecond = (float) (1.0 / ((double) (now - lastFrameTime) * 0.001));
        lastFrameTime = now;
    }
    // After a pause of a second or more the rate is 1 or less, and the readout is left out.
    if (framesPerSecond > 1.0f)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (30.0f, juce::Font::plain));
        g.drawText ("FPS " + juce::String ((int) framesPerSecond), 10, 35, 100, 30, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void XY_Graph::resized()
{
    // Tiny sizes keep the old image, so it is never rescaled to nothing.
    if (getWidth() > 40 && getHeight() > 10)
        rescaleImageToSize();
}

void XY_Graph::rescaleImageToSize()
{
    // Rescaling keeps the picture, which a disabled graph still needs, and the size test avoids
    // making a new image for nothing.
    if (graphImage.getWidth() != getWidth() || graphImage.getHeight() != getHeight())
        graphImage = graphImage.rescaled (getWidth(), getHeight());
}
