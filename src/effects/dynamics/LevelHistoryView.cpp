/*
 * Moves history points from the effect's three queues into rings and from there into a scrolling
 * image. frameChanged() reports whether there is something new to show; paint() then calls
 * updateHistoryImage(), which drains the queues, shifts the image and has drawNewColumns() hand
 * the new stretch to the subclass. The three rings share writeIndex, which is both the next place
 * to write and the oldest value, and after a layout they hold one value per pixel column. Mouse
 * handlers only change state such as pointerX, separator and needsFullRedraw, which the next frame
 * picks up.
 */
#include "effects/dynamics/LevelHistoryView.h"
#include "effects/dynamics/DynamicsScale.h"
#include "ui/style/StyleSheet.h"

namespace
{
const juce::Identifier infoKey ("infoEnabled"), separatorKey ("graph_separator_prop");
constexpr float minRate = 20.0f, maxRate = 2000.0f;
}   // namespace

// Members are built in the order of their declaration, and style comes before zoomButton, so the
// button's arguments read the finished member and not the moved-from viewStyle. Swapping the two
// declarations would break this.
LevelHistoryView::LevelHistoryView (juce::ValueTree& effectSettings, std::atomic<float>& historyRate, LockFreeQueue::Ptr in,
                                    LockFreeQueue::Ptr gain, LockFreeQueue::Ptr out, Style viewStyle)
    : settings (effectSettings),
      inQueue (in),
      gainQueue (gain),
      outQueue (out),
      style (std::move (viewStyle)),
      zoomButton (historyRate, style.zoomPerPixel, style.zoomIcon, style.zoomIconFromLookAndFeel)
{
    addAndMakeVisible (infoButton);
    infoButton.setClickingTogglesState (true);
    infoButton.setColour (juce::TextButton::buttonColourId, juce::Colours::lightblue);
    infoButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightblue);
    infoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    infoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    infoButton.setToggleState ((bool) settings.getProperty (infoKey, true), juce::dontSendNotification);

    // The rings are filled at once, so a redraw before the first points arrive finds levels at the
    // floor and a gain of 0 dB.
    for (auto* ring : { &inHistory, &outHistory })
        ring->insertMultiple (0, rangeDb, historyLength);
    gainHistory.insertMultiple (0, 0.0f, historyLength);

    addAndMakeVisible (zoomButton);
    // The same range as in mouseDrag(), so a stored value outside it cannot squeeze either band
    // away.
    separator = juce::jlimit (0.1f, 0.7f, (float) (double) settings.getProperty (separatorKey, (double) style.defaultSeparator));
    // An opaque component must cover its whole area, so each subclass's paintBackground() has to
    // fill everything.
    setOpaque (true);
}

LevelHistoryView::~LevelHistoryView()
{
    // settings is a reference, so the values go into the tree the effect holds at this moment.
    settings.setProperty (infoKey, infoButton.getToggleState(), nullptr);
    settings.setProperty (separatorKey, (double) separator, nullptr);
}

//==============================================================================
float LevelHistoryView::yOfLevel (float dB) const noexcept { return levelTop() + levelSpan() * DynamicsScale::fractionOf (dB, rangeDb); }

float LevelHistoryView::levelAtY (float y) const noexcept
{
    // In a view too low for a level band the span is zero or negative; fraction 0 then avoids the
    // division.
    const float span = levelSpan();
    return DynamicsScale::decibelsAt (span > 0.0f ? (y - levelTop()) / span : 0.0f, rangeDb);
}

bool LevelHistoryView::isLive() const { return sharedData->playHead.getPositionInfo().getIsPlaying() && ! isMouseButtonDown(); }

int LevelHistoryView::columnIndex (float x) const noexcept
{
    const int w = getWidth();
    // Column w - 1 is the newest point. With width and length 300 and writeIndex 10, x = 299 gives
    // 9, the newest, and x = 0 gives -290, which wraps to 10, the oldest. The added lengths are
    // needed because % keeps the sign of a negative number.
    return ((writeIndex - w + juce::roundToInt (x)) % historyLength + 2 * historyLength) % historyLength;
}

juce::StringArray LevelHistoryView::getReadouts() const
{
    if (pointerX < 0.0f || juce::roundToInt (pointerX) <= 0)
        return {};
    const int k = columnIndex (pointerX);
    return { "IN " + juce::String (inHistory[k], 1) + " dB", "OUT " + juce::String (outHistory[k], 1) + " dB",
             "GR " + juce::String (gainHistory[k], 1) + " dB" };
}

//==============================================================================
void LevelHistoryView::resized()
{
    const int w = getWidth(), h = getHeight();
    // Tiny sizes, as during a first layout, keep the previous image and rings.
    if (w < 30 || h < 30)
        return;

    // The old picture is stretched to the new size. The rings below are emptied, so it can't be
    // rebuilt from them and scrolls out as new columns arrive, unless a full redraw is due.
    if (historyImage.getWidth() != w || historyImage.getHeight() != h)
        historyImage = historyImage.rescaled (w, h);
    historyLength = w;
    // The rings restart at their new length; reads never start beyond their end.
    writeIndex %= historyLength;
    for (auto* ring : { &inHistory, &outHistory })
    {
        ring->resize (historyLength);
        ring->fill (rangeDb);
    }
    gainHistory.resize (historyLength);
    gainHistory.fill (0.0f);

    zoomButton.setBounds (w - 25, 3, 22, 22);
    infoButton.setBounds (w - 50, 4, 22, 22);
    repaint();
}

// Columns already in the image carry the old colours, so they must all be drawn again from the
// rings.
void LevelHistoryView::lookAndFeelChanged() { needsFullRedraw = true; }

//==============================================================================
void LevelHistoryView::updateHistoryImage()
{
    const bool live = isLive();
    // A full redraw goes ahead even when the view is frozen; n then stays 0, and the picture is
    // rebuilt from the rings without touching the queues.
    if (! needsFullRedraw && ! (live && inQueue->getNumReady() >= style.minBatch))
        return;

    int n = 0;
    if (live)
    {
        const int a = inQueue->readToArray (inHistory, writeIndex);
        const int b = gainQueue->readToArray (gainHistory, writeIndex);
        const int c = outQueue->readToArray (outHistory, writeIndex);
        // The queues may hand over different counts, say 12, 11 and 12. Advancing by the smallest,
        // 11, shows no column before all three of its values are there.
        n = juce::jmin (a, b, c);
        writeIndex = (writeIndex + n) % historyLength;
    }

    const int width = historyImage.getWidth();
    int count = n;
    if (needsFullRedraw)
    {
        count = width;
        needsFullRedraw = false;
    }
    // More new points than columns would draw beyond the image, so only the latest that fit are
    // used.
    count = juce::jmin (count, width, historyLength);
    if (count <= 0)
        return;

    // With 12 new columns in a width of 300, columns 12 to 299 move to 0 to 287, and 288 to 299
    // are cleared for the new traces. When every column is new, nothing is worth moving.
    if (count < width)
        historyImage.moveImageSection (0, 0, count, 0, width - count, historyImage.getHeight());
    historyImage.clear ({ width - count, 0, count, historyImage.getHeight() });
    drawNewColumns (count);
}

void LevelHistoryView::drawNewColumns (int count)
{
    const int width = historyImage.getWidth();
    juce::Path in, out, gain;
    // The paths start one column before the new ones, at the heights kept from the last call, so
    // that the new stretch joins the old without a gap. On a full redraw this is x = -1, outside
    // the image.
    pathStartX = (float) (width - count - 1);
    in.startNewSubPath (pathStartX, lastInY);
    out.startNewSubPath (pathStartX, lastOutY);
    gain.startNewSubPath (pathStartX, lastGainY);
    for (int j = 0; j < count; ++j)
    {
        // Runs from the oldest new point to the newest: with writeIndex 5, count 12 and length
        // 300, j = 0 gives -7, wrapped to 293, and j = 11 gives 4.
        const int k = ((writeIndex - count + j) % historyLength + historyLength) % historyLength;
        const float x = (float) (width - count + j);
        lastInY = yOfLevel (inHistory[k]);
        lastOutY = yOfLevel (outHistory[k]);
        lastGainY = yOfGain (gainHistory[k]);
        in.lineTo (x, lastInY);
        out.lineTo (x, lastOutY);
        gain.lineTo (x, lastGainY);
    }

    juce::Graphics g (historyImage);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawTraces (g, in, out, gain);
}

// Takes a copy, so the caller's open path can still be stroked. It relies on pathStartX of the
// current stretch and so fits only paths handed to drawTraces() in that call.
juce::Path LevelHistoryView::closed (juce::Path p) const
{
    const float h = (float) historyImage.getHeight();
    p.lineTo ((float) historyImage.getWidth(), h);
    p.lineTo (pathStartX, h);
    p.closeSubPath();
    return p;
}

//==============================================================================
bool LevelHistoryView::frameChanged()
{
    const bool live = isLive();
    // The same condition as in updateHistoryImage(); the two must change together, or frames would
    // be painted without new columns or points would wait unseen.
    const bool columns = needsFullRedraw || (live && inQueue->getNumReady() >= style.minBatch);
    // Every key is asked, so each keeps what this frame saw.
    const bool view = keyChanged (shownView, { live, infoButton.getToggleState(), isMouseButtonDown(), pointerX, separator });
    const bool drawing = effectDrawingChanged();
    return columns || view || drawing;
}

void LevelHistoryView::paint (juce::Graphics& g)
{
    // Must come first, as the image drawn below has to hold the new columns already.
    updateHistoryImage();
    paintBackground (g);
    g.drawImageAt (historyImage, 0, 0);
    if (infoButton.getToggleState() || isMouseButtonDown())
        paintOverlays (g);
    paintFinish (g);
}

void LevelHistoryView::paintReadouts (juce::Graphics& g)
{
    if (! (isMouseButtonDown() || ! sharedData->playHead.getPositionInfo().getIsPlaying()))
        return;
    const auto texts = getReadouts();
    if (texts.isEmpty())
        return;
    const int k = columnIndex (pointerX);
    // The same order as the texts: input, output, gain. The loop pairs them by index and gives the
    // third the gain colour.
    const float ys[] = { yOfLevel (inHistory[k]), yOfLevel (outHistory[k]), yOfGain (gainHistory[k]) };
    const auto text = findColour (StyleSheet::textColourId).withMultipliedBrightness (1.2f);
    const auto gainColour = findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f);
    g.setFont (12.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float y = (float) (int) ys[i];
        const juce::Rectangle<float> box (pointerX + 3.0f, y, 80.0f, 20.0f);
        g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (i < 2 ? text : gainColour);
        if (style.roundMarkers)
            g.fillEllipse (pointerX - 2.0f, y - 2.0f, 4.0f, 4.0f);
        else
            g.fillRect (pointerX, ys[i], 4.0f, 4.0f);
        g.drawText (texts[i], box, juce::Justification::centred);
    }
}

void LevelHistoryView::paintScaleStrip (juce::Graphics& g)
{
    g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha ((juce::uint8) 0xcc));
    g.fillRect (0.0f, 0.0f, juce::jmin ((float) getWidth(), 22.0f), (float) getHeight());
}

void LevelHistoryView::paintSeparator (juce::Graphics& g)
{
    const float sepY = separatorY();
    g.setColour (findColour (StyleSheet::shadowColourId));
    g.drawLine (0.0f, sepY, (float) getWidth(), sepY, 6.0f);
    g.setColour (juce::Colours::lightblue.withAlpha ((juce::uint8) 0xb2));
    const juce::Line<float> grip[] = { { 2, sepY - 2, 10, sepY - 3 }, { 2, sepY + 2, 10, sepY + 3 }, { 2, sepY, 18, sepY }, { 10, sepY - 3, 18, sepY - 2 }, { 10, sepY + 3, 18, sepY + 2 } };
    for (const auto& line : grip)
        g.drawLine (line, 1.0f);
}

//==============================================================================
bool LevelHistoryView::nearSeparator (juce::Point<float> p) const noexcept
{
    // The grip reaches just under 10 px above and below the line, and only as far as x = 29, so
    // presses further right leave the separator alone.
    return infoButton.getToggleState() && std::abs ((float) juce::roundToInt (p.y) - separatorY()) < 10.0f && juce::roundToInt (p.x) <= 29;
}

void LevelHistoryView::mouseMove (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    setMouseCursor (nearSeparator (e.position) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void LevelHistoryView::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    // A negative x makes getReadouts() return nothing, which removes the readouts once the pointer
    // has left.
    pointerX = -1.0f;
}

void LevelHistoryView::mouseDown (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    if (nearSeparator (e.position))
        draggingSeparator = true;
}

void LevelHistoryView::mouseDrag (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    if (! draggingSeparator)
        return;
    // At a height of 200, y = 60 gives 0.3 and y = 180 gives 0.9, held at 0.7. The minimum height
    // of 1 avoids a division by zero.
    separator = juce::jlimit (0.1f, 0.7f, (float) juce::roundToInt (e.position.y) / (float) juce::jmax (1, getHeight()));
    // Moving the separator changes the height of each point in both bands, so the columns already
    // drawn no longer fit. The parent lays itself out again because it may place other components
    // by the separator.
    needsFullRedraw = true;
    if (auto* parent = getParentComponent())
        parent->resized();
}

void LevelHistoryView::mouseUp (const juce::MouseEvent&) { draggingSeparator = false; }

//==============================================================================
LevelHistoryView::ZoomButton::ZoomButton (std::atomic<float>& historyRate, float step, juce::Path zoomIcon, bool fromLookAndFeel)
    : rate (historyRate), perPixel (step), icon (std::move (zoomIcon)), iconFromLookAndFeel (fromLookAndFeel)
{
}

void LevelHistoryView::ZoomButton::mouseDown (const juce::MouseEvent&) { dragStartRate = rate.load(); }

void LevelHistoryView::ZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();
    // Counted from the press and not from the last event, so dragging back restores the starting
    // rate. At 50 per pixel from a rate of 100, 4 px right and 2 px up give 100 + 200 + 100 = 400;
    // y grows downwards, hence the minus.
    rate = juce::jlimit (minRate, maxRate, dragStartRate + perPixel * (float) offset.x - perPixel * (float) offset.y);
    repaint();
}

juce::Rectangle<float> LevelHistoryView::ZoomButton::iconBox() const noexcept
{
    // The icon grows with the rate.
    const float w = (float) getWidth();
    // At a rate of 100 the box is half the button's width, 11 px of 22; at 2000 it is about 20.6
    // px, so the icon stays inside the button over the whole range.
    const float half = w * (0.25f + 0.23f * ((rate.load() - 100.0f) / 2000.0f));
    return { w / 2.0f - half, w / 2.0f - half, 2.0f * half, 2.0f * half };
}

void LevelHistoryView::ZoomButton::paint (juce::Graphics& g)
{
    const auto box = iconBox();
    if (iconFromLookAndFeel)
    {
        if (auto* style = StyleSheet::getDefault())
            style->zoomInIcon.drawWithin (g, box, juce::RectanglePlacement::stretchToFit, 1.0f);
        return;
    }
    g.setColour (juce::Colours::white);
    // The transform ignores the icon's proportions and fills the box; the line stays 1 px wide,
    // since the path is scaled before it is stroked.
    g.strokePath (icon, juce::PathStrokeType (1.0f), icon.getTransformToScaleToFit (box, false));
}
