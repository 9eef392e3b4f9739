/*
 * Scales the band's response to the component, fills and strokes it, and keeps two selectors in
 * step with the band. A user's choice goes through an onChange handler to the band and
 * filter->rebuildFilter; the filter's change messages come back to refreshUI, which sets the
 * selectors silently so that the two paths do not feed each other. For drawing, refreshGraph
 * copies the path and sets the vertical range before drawCurve uses both.
 */
#include "effects/eq/FilterGraph.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "framework/MySharedData.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Each id is also the value stored as the band's order: 1 reads "12" and 8 reads "96". None is 0,
// which a juce::ComboBox returns when nothing is selected.
constexpr int orderIds[] = { 1, 2, 4, 8 };
}

FilterGraph::FilterGraph (AutoFilterProcessor* f)
    : XY_Graph (f, 2, 3), filter (f), spectrum (f != nullptr ? &f->analyser : nullptr)
{
    spectrum.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (spectrum);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    if (auto* style = StyleSheet::getDefault())
    {
        juce::DrawablePath* icons[] = { &style->lowPassIcon, &style->highPassIcon, &style->bandPassIcon, &style->notchIcon,
                                        &style->lowShelfIcon, &style->highShelfIcon, &style->peakIcon };
        for (int i = 0; i < 7; ++i)
            typeBox.addIconItem (*icons[i], i + 1);
    }
    typeBox.onChange = [this] {
        if (filter == nullptr)
            return;
        // An index outside the list, such as -1 for no selection, stores type 0.
        filter->band.filterType = juce::isPositiveAndBelow (typeBox.selectedIndex, typeBox.ids.size()) ? typeBox.ids[typeBox.selectedIndex] : 0;
        filter->rebuildFilter();
        refreshUI();
    };
    addChildComponent (typeBox);

    const char* orderNames[] = { "12", "24", "48", "96" };
    for (int i = 0; i < 4; ++i)
        orderBox.addItem (orderNames[i], orderIds[i]);
    orderBox.setSelectedId (1, juce::dontSendNotification);
    orderBox.setWantsKeyboardFocus (false);
    orderBox.onChange = [this] {
        if (filter == nullptr || orderBox.getSelectedId() == 0)
            return;
        filter->band.order = orderBox.getSelectedId();
        filter->rebuildFilter();
        refreshUI();
    };
    addChildComponent (orderBox);

    if (filter != nullptr)
    {
        linkXY (filter->getNumParams() > 2 ? filter->getControlParameter (2) : nullptr,
                filter->getNumParams() > 3 ? filter->getControlParameter (3) : nullptr);
        filter->addChangeListener (this);
    }
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setSize (350, 280);
    refreshUI();
}

FilterGraph::~FilterGraph()
{
    if (filter != nullptr)
        filter->removeChangeListener (this);
    animator.cancelAllAnimations (false);
}

void FilterGraph::mouseEnter (const juce::MouseEvent&)
{
    typeBox.toFront (false);
    if (! fadeSelectors)
        return;
    for (juce::Component* box : { (juce::Component*) &typeBox, (juce::Component*) &orderBox })
    {
        // A fully shown box stays as it is; one that is hidden or still fading starts again from
        // alpha 0.
        if (box->isVisible() && box->getAlpha() >= 1.0f)
            continue;
        box->setAlpha (0.0f);
        box->setVisible (true);
        animator.animateComponent (box, box->getBounds(), 1.0f, 250, false, 1.0, 1.0);
    }
}

void FilterGraph::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a selector also exits the graph itself, so children count as inside; otherwise
    // the boxes would fade just as the mouse reached them.
    if (! fadeSelectors || isMouseOver (true))
        return;
    for (juce::Component* box : { (juce::Component*) &typeBox, (juce::Component*) &orderBox })
        if (box->isShowing())
        {
            // The fade runs on a proxy image, so the box itself can be hidden at once. The proxy
            // has to be made first, while the box is still showing.
            animator.animateComponent (box, box->getBounds(), 0.0f, 1000, true, 1.0, 1.0);
            box->setVisible (false);
        }
}

void FilterGraph::resized()
{
    spectrum.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
    typeBox.setBounds (getWidth() - 52, 2, 50, 20);
    orderBox.setBounds (getWidth() - 52, 24, 50, 20);
    XY_Graph::resized();
}

void FilterGraph::changeListenerCallback (juce::ChangeBroadcaster*) { refreshUI(); }

void FilterGraph::refreshUI()
{
    if (filter == nullptr)
        return;
    // There is one peak item (id 7): a type-8 band shows as it, and nothing is written back.
    const int type = juce::jmin ((int) filter->band.filterType.load(), 7);
    const int index = typeBox.ids.indexOf (type);
    // Negative indices all mean no selection and count as equal. The index is assigned directly,
    // so onChange does not run and the band is not rewritten.
    if (index != typeBox.selectedIndex && ! (index < 0 && typeBox.selectedIndex < 0))
    {
        typeBox.selectedIndex = index;
        typeBox.repaint();
    }
    orderBox.setSelectedId (filter->band.order.load(), juce::dontSendNotification);

    const bool on = filter->enabledParam.getValueObject()->value.load() != 0.0f;
    spectrum.setEnabled (on);
    if (on)
        repaint();
}

void FilterGraph::refreshGraph()
{
    if (filter == nullptr)
        return;
    auto& band = filter->band;
    filter->refreshResponseCurve (getWidth());

    // One vertex per pixel column. On an empty path JUCE's first lineTo starts at (0, 0), so the
    // outline begins on the 0 dB line.
    if (band.responsePath.isEmpty())
        for (int x = 0; x < band.responseCurve.size(); ++x)
            band.responsePath.lineTo ((float) x, (float) band.responseCurve[x]);
    curve = band.responsePath;

    const auto bounds = curve.getBounds();
    // The bottom stays within 6 to 24 and the top at -6 or above it on screen, so the range spans
    // at least 12 dB and drawCurve can divide by it. A 40 dB cut gives a bottom of 24 and runs out
    // of view; a 15 dB boost gives a top of -15.
    viewBottom = juce::jlimit (6.0f, 24.0f, bounds.getBottom());
    viewTop = juce::jmin (juce::jmin (bounds.getY(), -6.0f), viewBottom);

    juce::Graphics g (graphImage);
    drawCurve (g);
}

bool FilterGraph::frameChanged()
{
    // The debug frame-rate readout changes with every frame; the frame that ends it erases it.
    const bool debug = sharedData->debugMode.load();
    if (filter == nullptr)
        return keyChanged (drawnFrame, { handleKey(), debug, false, false }) || debug;
    // A new design raises responseChanged; the recomputed curve clears the outline, which the
    // next paint rebuilds. Either step needs a frame, a standing band none.
    auto& band = filter->band;
    // keyChanged stands left of the || so that it is called in debug mode too.
    return keyChanged (drawnFrame, { handleKey(), debug, band.responseChanged.load(), band.responsePath.isEmpty() }) || debug;
}

void FilterGraph::drawCurve (juce::Graphics& g)
{
    const auto bounds = curve.getBounds();
    const float w = (float) getWidth(), h = (float) getHeight();
    if (! isLive() || getWidth() < 20 || bounds.getWidth() <= 0.0f)
        return;

    // Leaves a 4 pixel margin on each side. With a range of -6 to 6 and a height of 280, sy is 272
    // / 12, about 22.7 pixels per dB.
    const float sx = juce::jmax (w - 8.0f, 0.0f) / bounds.getWidth();
    const float sy = juce::jmax (h - 8.0f, 0.0f) / (viewBottom - viewTop);
    const auto t = juce::AffineTransform::translation (-bounds.getX(), -viewTop).scaled (sx, sy).translated (4.0f, 4.0f);

    const auto background = findColour (10034);
    g.fillAll (background);
    juce::Path drawn (curve);
    drawn.applyTransform (t);
    // Sends the 0 dB line through the same transform: in that example it lands at 6 * 22.67 + 4 =
    // 140. The clamp keeps the fill's baseline inside the view.
    float y0 = 0.0f, x0 = 0.0f;
    t.transformPoint (x0, y0);
    y0 = juce::jlimit (0.0f, h, y0);

    const float m = (float) juce::jmax (background.getRed(), background.getGreen(), background.getBlue());
    // Shifts the background's brightness by half the scale and wraps at 1, so the curve stands
    // out: 0.2 becomes 0.7 and 0.8 becomes 0.3.
    float bright = m / 255.0f + 0.5f;
    bright -= std::trunc (bright);
    const auto c = background.withBrightness (bright);

    const auto db = drawn.getBounds();
    juce::Path area;
    area.startNewSubPath (db.getX(), y0);
    juce::Path::Iterator it (drawn);
    bool started = false;
    // Takes the line points of the first sub-path only; the corners at y0 before and after close
    // the area between the curve and the 0 dB line.
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath && started)
            break;
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
        {
            area.lineTo (it.x1, it.y1);
            started = true;
        }
    }
    area.lineTo (db.getRight(), y0);
    area.closeSubPath();

    juce::ColourGradient fill (c.withAlpha ((juce::uint8) 0xA8).withRotatedHue (0.1f), 0.0f, 0.0f,
                               c.withAlpha ((juce::uint8) 0xA8).withRotatedHue (0.1f), 0.0f, h, false);
    // The fill is strongest at the top and bottom edges and vanishes at 0 dB, so the tint grows
    // with the boost or cut.
    fill.addColour (juce::jlimit (0.0, 1.0, (double) (y0 / h)), c.withAlpha ((juce::uint8) 0));
    g.setGradientFill (fill);
    g.fillPath (area);

    juce::ColourGradient outline (c, w / 2.0f, h / 2.0f, c.withRotatedHue (0.2f).withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f, true);
    outline.addColour (0.7, c.withAlpha ((juce::uint8) 0xCC));
    g.setGradientFill (outline);
    g.strokePath (drawn, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void FilterGraph::paintInfo (juce::Graphics& g)
{
    if (! sharedData->debugMode.load() || getWidth() < 300 || getHeight() < 250)
        return;
    g.setColour (findColour (10007));
    g.drawLine (5.0f, 5.0f, 5.0f, (float) getHeight() - 5.0f);
    const double x = juce::jmin (1.0 - (double) curve.getBounds().getY(), 0.5);
    const double v = x > 0.0 ? juce::jmax (20.0 * std::log10 (x), -100.0) : -100.0;
    g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0x73));
    g.setFont (10.0f);
    g.drawText ("m " + juce::String (v) + "dB", 10, 10, 50, 15, juce::Justification::centredLeft, true);
}
