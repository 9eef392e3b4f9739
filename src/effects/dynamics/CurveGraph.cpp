/*
 * Turns mouse and key gestures into changes to one bank's points and draws the resulting transfer
 * curve. An edit changes the nodes first and then calls refreshCurve, which has the effect rewrite
 * its table and traces curveOutline from it; bank switches and the effect's change messages end in
 * the same call. The mouse handlers share selectedNode, set on the press and looked up in the
 * shown bank before a drag or key uses it, and mouseDownPos, which fixes the segment being bent.
 * While shownBank is -1, bank() returns null and edits do nothing.
 */
#include "effects/dynamics/CurveGraph.h"
#include "effects/dynamics/DynamicsPainting.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Moves alone do not count as a curve: refreshCurve begins with two bare corner moves, so an
// outline it gave up early is not empty, yet draws nothing.
bool hasSegments (const juce::Path& p)
{
    for (juce::Path::Iterator it (p); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}
}   // namespace

CurveGraph::CurveGraph (CurvetteAP* effectToShow)
    : processor (effectToShow)
{
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    processor->addChangeListener (this);
}

CurveGraph::~CurveGraph()
{
    // The effect outlives the graph and would otherwise go on calling a destroyed listener.
    processor->removeChangeListener (this);
    removeKeyListener (this);
}

//==============================================================================
float CurveGraph::xOf (float dB) const noexcept
{
    // Fraction 0 is 0 dB and fraction 1 the floor. Input grows to the right, hence the inversion;
    // yOf needs none, as y already grows downwards from 0 dB at the top.
    return (1.0f - DynamicsScale::fractionOf (dB, displayFloorDb, displaySkew)) * (float) getWidth();
}

float CurveGraph::yOf (float dB) const noexcept { return DynamicsScale::fractionOf (dB, displayFloorDb, displaySkew) * (float) getHeight(); }

float CurveGraph::inputAt (int x) const noexcept
{
    return DynamicsScale::decibelsAt (1.0f - (float) x / (float) juce::jmax (1, getWidth()), displayFloorDb, displaySkew);
}

float CurveGraph::outputAt (int y) const noexcept
{
    return DynamicsScale::decibelsAt ((float) y / (float) juce::jmax (1, getHeight()), displayFloorDb, displaySkew);
}

// The lowest index wins where points overlap. An index stays valid only while the bank's lock is
// held, so mouseDown and mouseDoubleClick hold it around both this call and their use of the
// result; juce::CriticalSection lets the same thread lock again here.
int CurveGraph::pointAt (juce::Point<int> p) const
{
    auto* b = bank();
    if (b == nullptr)
        return -1;
    const juce::ScopedLock sl (b->lock);
    for (int i = 0; i < b->nodes.size(); ++i)
    {
        const auto* n = b->nodes.getUnchecked (i);
        if (std::abs (xOf (n->inDb()) - (float) p.x) <= 10.0f && std::abs (yOf (n->outDb()) - (float) p.y) <= 10.0f)
            return i;
    }
    return -1;
}

// Searches for the pointer without reading through it, so it also copes with a node already
// deleted or one belonging to the other bank. True implies that bank() is not null.
bool CurveGraph::selectionInShownBank() const
{
    auto* b = bank();
    if (b == nullptr || selectedNode == nullptr)
        return false;
    const juce::ScopedLock sl (b->lock);
    return b->nodes.contains (selectedNode);
}

//==============================================================================
void CurveGraph::setBank (int newBank)
{
    if (newBank == shownBank)
        return;
    shownBank = newBank;
    // An outline without segments is not kept, as it would wipe out the last real curve.
    if (hasSegments (curveOutline))
        previousOutline = curveOutline;
    refreshCurve();
}

void CurveGraph::refreshCurve()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    curveOutline.clear();
    // Corner starts: the outline's bounds always cover the whole graph, so it rescales with it.
    curveOutline.startNewSubPath (0.0f, 0.0f);
    curveOutline.startNewSubPath (w, h);

    // Stretches the previous outline from the size it was built at to the present one: from 200 to
    // 300 px wide, sx is 1.5 and an x of 100 moves to 150. An outline without extent is skipped,
    // since its bounds are divisors.
    const auto bounds = previousOutline.getBounds();
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        const float sx = w / bounds.getWidth(), sy = h / bounds.getHeight();
        previousOutline.applyTransform (juce::AffineTransform (sx, 0.0f, -bounds.getX() * sx, 0.0f, sy, -bounds.getY() * sy));
    }

    auto* b = bank();
    // Leaves only the corner moves behind; paint notices the missing segments and calls this
    // again.
    if (b == nullptr || processor->isLoading() || processor->isSaving())
        return;

    // Both banks sorted; the shown one's table written by the effect's one evaluator. Each bank
    // is sorted under its own lock alone: holding the shown one's while taking the other's
    // would take the two locks in either order, depending on the bank shown.
    for (int other = 0; other < 2; ++other)
        if (other != shownBank)
        {
            auto& o = processor->controlNodes[(size_t) other];
            const juce::ScopedLock so (o.lock);
            CurvetteAP::ControlPtSorter sorter;
            o.nodes.sort (sorter);
        }

    const juce::ScopedLock sl (b->lock);
    if (b->nodes.isEmpty())
        return;
    processor->refreshTable (shownBank);

    const auto& table = processor->curveTable[(size_t) shownBank];
    const int n = CurvetteAP::CurveTable::size;
    float lastX = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Entries are spaced evenly in dB, from the floor at index 0 to 0 dB at n - 1. The table
        // holds output levels with the sign turned, so an entry of 12 is drawn at -12 dB.
        const float level = displayFloorDb * (1.0f - (float) i / (float) (n - 1));
        const float x = xOf (level), y = yOf (-table.get (i));
        if (i == 0)
        {
            curveOutline.startNewSubPath (x, y);
            lastX = x;
        }
        else if (i == n - 1 || x > lastX + 1.0f)
        {
            // Entries within a pixel of the last drawn one are passed over, except the final
            // entry, so the curve still reaches its right end.
            curveOutline.lineTo (x, y);
            lastX = x;
        }
    }
}

void CurveGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A scene load may have taken the selected point away.
    if (! selectionInShownBank())
        selectedNode = nullptr;
    refreshCurve();
}

//==============================================================================
void CurveGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;
    // On the first usable layout B is built before A, so that A ends up shown and B's curve
    // becomes the previous outline.
    if (shownBank == -1)
    {
        setBank (1);
        setBank (0);
    }
    refreshCurve();
    trail.resize (w, h);
}

void CurveGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (pointAt (e.getPosition()) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void CurveGraph::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPos = e.getPosition().toFloat();
    // A press away from the points drops the selection, which makes the following drag bend a
    // segment instead of moving a point.
    selectedNode = nullptr;
    if (auto* b = bank(); b != nullptr)
    {
        const juce::ScopedLock sl (b->lock);
        if (const int i = pointAt (e.getPosition()); i >= 0)
            selectedNode = b->nodes[i];
    }
}

void CurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    auto* b = bank();
    if (b == nullptr)
        return;
    const auto p = e.getPosition();
    // The pointer is used only once it is found in the shown bank. Since the selection is a
    // pointer and not an index, a drag stays with its point even when that point passes a
    // neighbour and the list is reordered.
    if (selectionInShownBank())
    {
        selectedNode->setInDb (inputAt (p.x));
        selectedNode->setOutDb (outputAt (p.y));
    }
    else
    {
        bendAt (p);
    }
    refreshCurve();
}

// Bends the segment under the original press, however far the pointer has moved since. The caller
// must have checked bank(), and the points must be in order of input level. A press outside the
// outer points matches no segment; one exactly on a shared x bends both neighbours.
void CurveGraph::bendAt (juce::Point<int> p)
{
    auto* b = bank();
    const juce::ScopedLock sl (b->lock);
    const float pressX = mouseDownPos.x;
    for (int i = 0; i + 1 < b->nodes.size(); ++i)
    {
        auto* a = b->nodes.getUnchecked (i);
        const auto* next = b->nodes.getUnchecked (i + 1);
        const float xa = xOf (a->inDb()), xb = xOf (next->inDb());
        if (! (xa <= pressX && pressX <= xb))
            continue;
        // The bend is a fraction of the way from this point to the next. With xa 100, xb 200 and
        // the pointer at 150, curve_x is 0.5; with ya 80, yb 20 and the pointer at 65, curve_y is
        // -15 / -60, or 0.25.
        const float ya = yOf (a->outDb()), yb = yOf (next->outDb());
        // A segment without extent in a direction keeps its bend there: no division by zero.
        if (xb != xa)
            a->curve_x = juce::jlimit (0.0f, 1.0f, ((float) p.x - xa) / (xb - xa));
        if (yb != ya)
            a->curve_y = juce::jlimit (0.0f, 1.0f, ((float) p.y - ya) / (yb - ya));
    }
}

void CurveGraph::mouseUp (const juce::MouseEvent&) {}

void CurveGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* b = bank();
    if (b == nullptr)
        return;
    const auto p = e.getPosition();
    {
        const juce::ScopedLock sl (b->lock);
        if (const int i = pointAt (p); i >= 0)
        {
            // Only the point selected by the preceding press is removed; if another one is found
            // now, nothing happens.
            if (b->nodes[i] != selectedNode)
                return;
            // The list owns its nodes and deletes this one here, so the selection must be cleared
            // at once.
            b->nodes.removeObject (selectedNode);
            selectedNode = nullptr;
        }
        else
        {
            auto* node = new CurvetteAP::ControlNode();
            node->setInDb (inputAt (p.x));
            node->setOutDb (outputAt (p.y));
            node->curve_x = node->curve_y = 0.5f;
            b->nodes.add (node);
            selectedNode = node;
        }
    }
    refreshCurve();
}

bool CurveGraph::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only the deletion of a selected point is ours; every other key goes on to the host.
    const bool deletion = key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey;
    const auto mods = key.getModifiers();
    if (! deletion || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || ! selectionInShownBank())
        return false;
    {
        auto* b = bank();
        const juce::ScopedLock sl (b->lock);
        b->nodes.removeObject (selectedNode);
        selectedNode = nullptr;
    }
    refreshCurve();
    return true;
}

//==============================================================================
bool CurveGraph::frameChanged()
{
    const bool moving = ! trail.isStill (*processor->envelopeQueue, *processor->outEnvelopeQueue);
    // Every key is asked, so each keeps what this frame saw.
    const bool values = shownValues.changed (*processor);
    const bool state = keyChanged (shownState, { (bool) processor->getPresetProperty ("morphEnabled", false), shownBank,
                                                 (const void*) selectedNode });
    const bool outline = keyChanged (shownOutline, curveOutline);
    // The bend handles appear by pointer position, which none of the keys records, so a hovered
    // graph counts as changed.
    return moving || values || state || outline || isMouseOverOrDragging();
}

void CurveGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto outline = findColour (StyleSheet::outlineColourId);

    g.setGradientFill (juce::ColourGradient (shadow.withAlpha ((juce::uint8) 217), 0.2f * w, 0.0f, shadow.withAlpha ((juce::uint8) 140), w, 0.0f, false));
    g.fillAll();
    if (! hasSegments (curveOutline))
        refreshCurve();

    // The area under the diagonal, where output equals input because both axes share one scale.
    // The gradient stays at right angles to that diagonal at any shape: at 300 by 200 it runs from
    // (150, 100) to (160, 115), and 10 * 300 - 15 * 200 is 0.
    juce::Path unity;
    unity.addTriangle (0.0f, h, w, 0.0f, w, h);
    g.setGradientFill (juce::ColourGradient (outline.withAlpha ((juce::uint8) 64), 0.5f * w, 0.5f * h, outline.withAlpha ((juce::uint8) 0),
                                             0.5f * w + 0.05f * h, 0.5f * h + 0.05f * w, false));
    g.fillPath (unity);

    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return;

    paintTrail (g);
    if ((bool) processor->getPresetProperty ("morphEnabled", false))
    {
        g.setColour (outline.withAlpha ((juce::uint8) 84));
        g.strokePath (previousOutline, juce::PathStrokeType (1.5f));
    }
    g.setColour (outline);
    g.strokePath (curveOutline, juce::PathStrokeType (1.85f));
    paintBlended (g);
    paintPoints (g);
    paintGrid (g);
}

void CurveGraph::paintTrail (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    trail.fade (w, h);
    trail.drawNewPoints (*processor->envelopeQueue, *processor->outEnvelopeQueue, w, h, [accent] (int k, int n, juce::Point<float> c) {
        // Alpha climbs from 0.27 at k = 0 to 0.30 at k = n - 1; a single point takes ramp 0, which
        // avoids 0 / 0. The hue turns with position, by 0.1 of the circle at (300, 300).
        const float ramp = n > 1 ? (float) k / (float) (n - 1) : 0.0f;
        return accent.withAlpha ((ramp * 0.1f + 0.9f) * 0.3f).withRotatedHue (0.05f * (c.x / 300.0f + c.y / 300.0f));
    });
    trail.drawLevelBars (accent, -0.1f, w, h);
    g.drawImage (trail.image, getLocalBounds().toFloat());
}

void CurveGraph::paintBlended (juce::Graphics& g)
{
    auto& morph = processor->param (CurvetteAP::morphIndex);
    const float m = morph.toNormalised (ParameterSetup::valueOf (morph));
    if (! morph.isEnabled() || m == 0.0f || m == 1.0f)
        return;
    const int w = getWidth();
    blendedOutline.clear();
    blendedOutline.startNewSubPath (0.0f, 0.0f);
    blendedOutline.startNewSubPath ((float) w, (float) getHeight());
    for (int x = 0; x < juce::jmax (1, w); x += 2)
    {
        // Applies the skew of the axes directly: halfway across, 0.5 ^ 1.5 is 0.354 and the level
        // -21.2 dB. The effect is asked with a linear amplitude, 0.1 for -20 dB, and answers with
        // a change in dB that is added to the input level.
        const float level = displayFloorDb * std::pow (juce::jlimit (0.0f, 1.0f, 1.0f - (float) x / (float) w), displaySkew);
        const float out = level + processor->getGainTargetFor (level > -100.0f ? std::pow (10.0f, level / 20.0f) : 0.0f, m);
        if (x == 0)
            blendedOutline.startNewSubPath ((float) x, yOf (out));
        else
            blendedOutline.lineTo ((float) x, yOf (out));
        if (w < 3)
            break;
    }
    g.setColour (findColour (StyleSheet::outlineColourId).withAlpha ((juce::uint8) 128).withMultipliedSaturation (0.5f));
    g.strokePath (blendedOutline, juce::PathStrokeType (1.25f));
}

void CurveGraph::paintPoints (juce::Graphics& g)
{
    auto* b = bank();
    if (b == nullptr)
        return;
    const juce::ScopedLock sl (b->lock);
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto text = findColour (StyleSheet::textColourId);
    const auto mouse = getMouseXYRelative();
    const bool over = isMouseOver();
    const bool down = isMouseButtonDown();
    const int n = b->nodes.size();
    for (int i = 0; i < n; ++i)
    {
        const auto* a = b->nodes.getUnchecked (i);
        // The last point is its own neighbour, which avoids reading past the end and leaves it no
        // width to hover over.
        const auto* next = b->nodes.getUnchecked (juce::jmin (i + 1, n - 1));
        const float xa = xOf (a->inDb()), ya = yOf (a->outDb());
        const float xb = xOf (next->inDb()), yb = yOf (next->outDb());

        const auto colour = a == selectedNode ? accent : text;
        g.setColour (colour);
        g.fillEllipse (xa - 3.0f, ya - 3.0f, 6.0f, 6.0f);
        g.setColour (colour.withAlpha ((juce::uint8) 168));
        g.drawEllipse (xa - 3.0f, ya - 3.0f, 6.0f, 6.0f, 2.0f);

        // Tested against the press position, so the handle being dragged stays visible after the
        // pointer leaves its segment.
        const bool pressedHere = down && xa <= mouseDownPos.x && mouseDownPos.x <= xb;
        const bool hoveredHere = over && juce::Rectangle<int> ((int) xa, 0, (int) xb - (int) xa, getHeight()).contains (mouse);
        if (! (pressedHere || hoveredHere))
            continue;
        const juce::Point<float> handle (xa + a->curve_x * (xb - xa), ya + a->curve_y * (yb - ya));
        g.setColour (accent.withBrightness (0.75f).withMultipliedSaturation (0.5f));
        g.drawEllipse (handle.x - 2.0f, handle.y - 2.0f, 4.0f, 4.0f, 1.5f);
        g.setColour (accent.withAlpha ((juce::uint8) 64));
        g.drawLine ({ handle, { xa, ya } }, 1.5f);
        g.drawLine ({ handle, { xb, yb } }, 1.5f);
    }
}

void CurveGraph::paintGrid (juce::Graphics& g)
{
    // Passing yOf puts the grid on the same skewed scale as the curve.
    paintLevelGrid (g, findColour (StyleSheet::outlineColourId), 4.0f, (float) getWidth() - 4.0f, [this] (float dB) { return yOf (dB); });
}
