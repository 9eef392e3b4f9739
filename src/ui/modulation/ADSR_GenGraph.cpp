/*
 * Draws an ADSR envelope as one path and turns mouse drags on it into parameter changes. The
 * durations become width shares in segmentWidths, which makeShape reads, so paint refreshes them
 * before it builds the path and then places the marker by path length. On the input side mouseMove
 * picks the section, mouseDown stores the starting values and mouseDrag adds the distance to them,
 * so each step relies on the one before. A null generator is tolerated throughout: the helpers
 * return empty results and nothing is drawn beyond the background.
 */
#include "ui/modulation/ADSR_GenGraph.h"
#include "ui/modulation/GraphPainting.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

namespace
{
float effectiveValue (const MidiParam& p) noexcept { return p.getValueObject()->value.load(); }
}   // namespace

ADSR_GenGraph::ADSR_GenGraph (ADSR_Generator* generator) : adsr (generator)
{
    setName ("Envelope");
    setRepaintsOnMouseActivity (true);
    setSize (150, 200);
    if (adsr != nullptr)
        adsr->addChangeListener (this);
}

ADSR_GenGraph::~ADSR_GenGraph()
{
    if (adsr != nullptr)
        adsr->removeChangeListener (this);
}

void ADSR_GenGraph::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }

std::array<MidiParam*, 4> ADSR_GenGraph::draggedParams() const
{
    // Either all four pointers are null or all four are set, so mouseDrag needs to test just the
    // first. The order matches hoverSegment - 1.
    if (adsr == nullptr)
        return {};
    return { &adsr->attackSlopeParam, &adsr->decaySlopeParam, &adsr->sustainParam, &adsr->releaseSlopeParam };
}

//==============================================================================
std::array<float, 4> ADSR_GenGraph::computeSegmentWidths() const
{
    if (adsr == nullptr)
        return {};
    const double a = effectiveValue (adsr->attackParam), d = effectiveValue (adsr->decayParam),
                 r = effectiveValue (adsr->releaseParam);
    const double total = a + d + r;
    // Guards the division below; paint recognises the all-zero result and draws no curve.
    if (total <= 0.0)
        return {};
    // The three timed sections share 0.8 of the width. Durations of 100, 300 and 400 give 0.1,
    // 0.3, 0.2 and 0.4, which add up to 1.
    return { (float) (0.8 * a / total), (float) (0.8 * d / total), 0.2f, (float) (0.8 * r / total) };
}

ADSR_GenGraph::Shape ADSR_GenGraph::makeShape (float w, float h, const juce::AffineTransform& t) const
{
    Shape shape;
    if (adsr == nullptr)
        return shape;

    const float aS = adsr->attackSlopeParam.getValue(), dS = adsr->decaySlopeParam.getValue(),
                rS = adsr->releaseSlopeParam.getValue();
    const float s = adsr->sustainParam.getValue();
    const auto& f = segmentWidths;
    // y grows downwards, so a sustain of 0.75 in a height of 200 lies at y = 50.
    const float sY = (1.0f - s) * h;
    const float x1 = f[0] * w, x2 = (f[0] + f[1]) * w, x3 = (f[0] + f[1] + f[2]) * w;

    // An affine map keeps quadratic curves quadratic: mapping the points maps the curve.
    using P = juce::Point<float>;
    const auto at = [&t] (float x, float y) { return P (x, y).transformedBy (t); };
    auto& p = shape.path;
    p.startNewSubPath (at (0.0f, h));
    // The control point sits midway in x and the slope sets its height. At 0.5 it falls on the
    // middle of the chord and the section is straight; larger values pull it down, smaller ones
    // push it up. Decay and release work the same way within their own height.
    p.quadraticTo (at (x1 / 2.0f, aS * h), at (x1, 0.0f));
    shape.afterAttack = p.getLength();
    p.quadraticTo (at ((x1 + x2) / 2.0f, dS * sY), at (x2, sY));
    shape.afterDecay = p.getLength();
    p.lineTo (at (x3, sY));
    shape.afterSustain = p.getLength();
    p.quadraticTo (at ((x3 + w) / 2.0f, sY + rS * (h - sY)), at (w, h));
    shape.total = p.getLength();
    // Unlike the path, these three stay in the unmapped w x h space, so a caller that draws with
    // them has to apply the transform itself.
    shape.decayEndX = x2;
    shape.sustainEndX = x3;
    shape.sustainY = sY;
    return shape;
}

juce::AffineTransform ADSR_GenGraph::fitShape (const Shape& shape, float w, float h)
{
    const auto bounds = shape.path.getBounds();
    return fitGraphTransform (bounds, { bounds.getY(), bounds.getBottom() }, w, h);
}

ADSR_GenGraph::Position ADSR_GenGraph::readPosition() const noexcept
{
    if (adsr == nullptr)
        return {};
    // Three separate loads, so the audio thread may write between them and the values can stem
    // from slightly different moments.
    return { adsr->phase.load(), adsr->phaseTimeMs.load(), adsr->value.load() };
}

bool ADSR_GenGraph::frameChanged()
{
    std::array<float, 4> bends {};
    if (adsr != nullptr)
        bends = { adsr->attackSlopeParam.getValue(), adsr->decaySlopeParam.getValue(), adsr->releaseSlopeParam.getValue(),
                  adsr->sustainParam.getValue() };
    const auto position = readPosition();
    // The widths are computed afresh because segmentWidths is as old as the last paint or mouse
    // move. The mouse state is part of the key because hoverSegment keeps its value when the
    // pointer leaves, while the highlight has to go.
    return keyChanged (drawnFrame, { computeSegmentWidths(), bends, (int) position.phase, position.timeMs, position.level,
                                     hoverSegment, isMouseOverOrDragging() });
}

bool ADSR_GenGraph::findMarker (const Shape& fitted, const Position& position, juce::Point<float>& marker) const
{
    if (adsr == nullptr || fitted.total <= 0.0f)
        return false;

    // The time runs in ms against the generator's own lengths; a zero length means the
    // section is already over.
    const auto progress = [&] (float lengthMs) { return lengthMs > 0.0f ? juce::jlimit (0.0f, 1.0f, position.timeMs / lengthMs) : 1.0f; };

    // Each case adds the share of the path already passed to the progress within the current
    // section. With lengths of 100 after the attack, 250 after the decay and 400 in total, a decay
    // half done gives 0.25 + 0.375 * 0.5 = 0.4375, which is 175 along the path.
    const float L = fitted.total;
    float fraction = 0.0f;
    switch (position.phase)
    {
        case ADSR_Generator::attack:
            fraction = (fitted.afterAttack / L) * progress (adsr->attackMs.load());
            break;
        case ADSR_Generator::decay:
            fraction = fitted.afterAttack / L + ((fitted.afterDecay - fitted.afterAttack) / L) * progress (adsr->decayMs.load());
            break;
        case ADSR_Generator::release:
            fraction = fitted.afterSustain / L + ((L - fitted.afterSustain) / L) * progress (adsr->releaseMs.load());
            break;
        default:
            return false;
    }
    marker = fitted.path.getPointAlongPath (fraction * L, {}, 0.6f);
    return true;
}

//==============================================================================
void ADSR_GenGraph::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // At 8 pixels or less the scale factors below would be zero or negative.
    if (w <= 8.0f || h <= 8.0f)
        return;
    // Shrinks the drawing about its centre to leave a margin of about 4 pixels per side: a width
    // of 150 is scaled by 142/150.
    g.addTransform (juce::AffineTransform::scale (1.0f - 8.0f / w, 1.0f - 8.0f / h, (float) (getWidth() / 2), (float) (getHeight() / 2)));

    refreshColors();
    g.fillAll (findColour (StyleSheet::shadowColourId));

    segmentWidths = computeSegmentWidths();
    if (segmentWidths[0] + segmentWidths[1] + segmentWidths[3] <= 0.0f)
        return;

    // The first shape supplies the bounds for the fit. The second is built through the resulting
    // transform because a stretch that differs in x and y changes the sections' shares of the
    // length, which findMarker depends on.
    const auto shape = makeShape (w, h);
    const auto bounds = shape.path.getBounds();
    const auto transform = paintAsGraph (g, this, shape.path, { bounds.getY(), bounds.getBottom() }, 0.0f, h);
    const auto fitted = makeShape (w, h, transform);

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto position = readPosition();
    juce::Point<float> marker;
    if (findMarker (fitted, position, marker))
    {
        // The glow grows with the level: radius 4 at level 0, 7.5 at 0.5 and 11 at 1.
        const float r = position.level * 7.0f + 4.0f;
        g.setGradientFill (juce::ColourGradient (accent, marker, accent.withAlpha ((juce::uint8) 0), marker + juce::Point<float> (r, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (marker));
    }
    else if (position.phase == ADSR_Generator::sustain)
    {
        g.setColour (accent);
        // The sustain has no running time to place a marker by, so its whole flat line is
        // highlighted.
        g.drawLine (juce::Line<float> (juce::Point<float> (shape.decayEndX, shape.sustainY).transformedBy (transform),
                                       juce::Point<float> (shape.sustainEndX, shape.sustainY).transformedBy (transform)),
                    1.0f);
    }

    if (isMouseOverOrDragging() && hoverSegment >= 1 && hoverSegment <= 4)
    {
        const float inner = w - 8.0f;
        float left = 0.0f;
        for (int k = 0; k < hoverSegment - 1; ++k)
            left += segmentWidths[(size_t) k];
        const float right = left + segmentWidths[(size_t) hoverSegment - 1];
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x21));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left * inner + 4.0f, 4.0f, right * inner + 4.0f, h - 4.0f));
    }

    paintShine (g, this);
}

//==============================================================================
void ADSR_GenGraph::mouseMove (const juce::MouseEvent& e)
{
    segmentWidths = computeSegmentWidths();
    const float x = e.position.x, w = (float) getWidth();
    float sum = 0.0f;
    // Takes the first section whose right edge reaches the pointer. With shares of 0.1, 0.3, 0.2
    // and 0.4 at width 150 the edges are 15, 60, 90 and 150, so x = 70 selects section 3. If no
    // edge reaches x, the earlier section stays selected.
    for (int k = 0; k < 4; ++k)
    {
        sum += segmentWidths[(size_t) k];
        if (sum * w >= x)
        {
            hoverSegment = k + 1;
            break;
        }
    }
    repaint();
}

void ADSR_GenGraph::mouseDown (const juce::MouseEvent&)
{
    const auto params = draggedParams();
    for (size_t i = 0; i < params.size(); ++i)
        dragStartValues[i] = params[i] != nullptr ? params[i]->getValue() : 0.0f;
}

void ADSR_GenGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto params = draggedParams();
    if (hoverSegment >= 1 && hoverSegment <= 4 && params[0] != nullptr)
    {
        // The change counts from the value at mouse down, not from the last drag event, so the
        // value follows the pointer back after hitting a limit. A sustain of 0.5 dragged up 30
        // pixels has dy = -30 and becomes 0.8.
        const auto i = (size_t) hoverSegment - 1;
        const float dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
        // Dragging a curve down makes it sag; dragging the sustain up raises it.
        const float change = hoverSegment == 3 ? -dy / 100.0f : dy / 100.0f;
        params[i]->updateValue (juce::jlimit (0.0f, 1.0f, dragStartValues[i] + change), true, 0.0);
    }
    repaint();
}
