#include "effects/dynamics/CompHistGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/IconPaths.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
const juce::Identifier infoKey ("infoEnabled"), separatorKey ("graph_separator_prop");

/** A vertical gradient over the graph with stops around the threshold's place t. */
juce::ColourGradient thresholdGradient (float h, float t, std::array<juce::Colour, 5> colours)
{
    juce::ColourGradient gradient (colours[0], 0.0f, 0.0f, colours[4], 0.0f, h, false);
    gradient.addColour (t - 0.03, colours[1]);
    gradient.addColour (t, colours[2]);
    gradient.addColour (t + 0.03, colours[3]);
    return gradient;
}
}   // namespace

CompHistGraph::CompHistGraph (CompressorProcessor* compressorToShow)
    : compressor (compressorToShow), zoomButton (compressorToShow)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    addAndMakeVisible (infoButton);
    infoButton.setClickingTogglesState (true);
    infoButton.setColour (juce::TextButton::buttonColourId, juce::Colours::lightblue);
    infoButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightblue);
    infoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    infoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    infoButton.setToggleState ((bool) compressor->settingsTree.getProperty (infoKey, true), juce::dontSendNotification);

    for (auto* ring : { &inHistory, &outHistory })
        ring->insertMultiple (0, rangeDb, historyLength);
    gainHistory.insertMultiple (0, 0.0f, historyLength);

    addAndMakeVisible (zoomButton);
    separator = (float) (double) compressor->settingsTree.getProperty (separatorKey, 0.33);
    separator = juce::jlimit (0.1f, 0.7f, separator);
    setOpaque (true);
}

CompHistGraph::~CompHistGraph()
{
    compressor->settingsTree.setProperty (infoKey, infoButton.getToggleState(), nullptr);
    compressor->settingsTree.setProperty (separatorKey, (double) separator, nullptr);
}

//==============================================================================
float CompHistGraph::yOfLevel (float dB) const noexcept { return levelTop() + levelSpan() * DynamicsScale::fractionOf (dB, rangeDb); }

float CompHistGraph::levelAtY (float y) const noexcept
{
    const float span = levelSpan();
    return DynamicsScale::decibelsAt (span > 0.0f ? (y - levelTop()) / span : 0.0f, rangeDb);
}

float CompHistGraph::yOfGain (float gainDb) const noexcept
{
    const float sepY = separatorY();
    const float gRange = juce::jmin (1.5f * thresholdDb(), -3.0f);
    const float g = juce::jlimit (gRange, 0.0f, juce::jmin (0.0f, gainDb));
    return juce::jlimit (0.0f, sepY, 4.0f + (sepY - 20.0f) * std::pow (g / gRange, 2.0f / 3.0f));
}

float CompHistGraph::thresholdDb() const noexcept { return ParameterSetup::valueOf (compressor->param (CompressorProcessor::thresholdIndex)); }

bool CompHistGraph::isLive() const
{
    return sharedData->playHead.getPositionInfo().getIsPlaying() && ! isMouseButtonDown();
}

int CompHistGraph::columnIndex (float x) const noexcept
{
    const int w = getWidth();
    return ((writeIndex - w + juce::roundToInt (x)) % historyLength + 2 * historyLength) % historyLength;
}

juce::StringArray CompHistGraph::getReadouts() const
{
    if (pointerX < 0.0f || juce::roundToInt (pointerX) <= 0)
        return {};
    const int k = columnIndex (pointerX);
    return { "IN " + juce::String (inHistory[k], 1) + " dB", "OUT " + juce::String (outHistory[k], 1) + " dB",
             "GR " + juce::String (gainHistory[k], 1) + " dB" };
}

//==============================================================================
void CompHistGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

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

void CompHistGraph::lookAndFeelChanged() { needsFullRedraw = true; }

//==============================================================================
void CompHistGraph::updateHistoryImage()
{
    const bool live = isLive();
    if (! needsFullRedraw && ! (live && compressor->meterInQueue->getNumReady() > 3))
        return;

    int n = 0;
    if (live)
    {
        const int a = compressor->meterInQueue->readToArray (inHistory, writeIndex);
        const int b = compressor->gainHistoryQueue->readToArray (gainHistory, writeIndex);
        const int c = compressor->meterOutQueue->readToArray (outHistory, writeIndex);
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
    count = juce::jmin (count, width, historyLength);
    if (count <= 0)
        return;

    if (count < width)
        historyImage.moveImageSection (0, 0, count, 0, width - count, historyImage.getHeight());
    historyImage.clear ({ width - count, 0, count, historyImage.getHeight() });
    drawNewColumns (count);
}

void CompHistGraph::drawNewColumns (int count)
{
    const int width = historyImage.getWidth();
    const float h = (float) historyImage.getHeight();
    juce::Path in, out, gain;
    const float x0 = (float) (width - count - 1);
    in.startNewSubPath (x0, lastInY);
    out.startNewSubPath (x0, lastOutY);
    gain.startNewSubPath (x0, lastGainY);
    for (int j = 0; j < count; ++j)
    {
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
    const float t = juce::jlimit (0.1f, 0.9f, yOfLevel (thresholdDb()) / juce::jmax (1.0f, h));
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto widget = findColour (StyleSheet::widgetColourId);
    const auto cIn = widget.withRotatedHue (-0.07f).withMultipliedSaturation (0.8f);
    const auto cOut = findColour (StyleSheet::outlineColourId).withRotatedHue (0.02f).withAlpha (1.0f);
    const juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    const auto closed = [width, h, x0] (juce::Path p) {
        p.lineTo ((float) width, h);
        p.lineTo (x0, h);
        p.closeSubPath();
        return p;
    };

    g.setGradientFill (thresholdGradient (h, t, { cIn.withMultipliedBrightness (0.4f), cIn.withMultipliedBrightness (0.3f), cIn.withMultipliedBrightness (0.1f), cIn.withMultipliedBrightness (0.0f), shadow.withAlpha (0.0f) }));
    g.fillPath (closed (in));
    g.setGradientFill (thresholdGradient (h, t, { cIn.withMultipliedBrightness (0.5f), cIn.withMultipliedBrightness (0.9f), cIn.withMultipliedBrightness (1.2f), cIn, cIn.withMultipliedBrightness (0.0f) }));
    g.strokePath (in, stroke);

    const int mode = compressor->compressorMode.load();
    if (mode == 1 || mode == 3)
        g.setGradientFill (thresholdGradient (h, t, { cOut.interpolatedWith (juce::Colours::white, 0.75f).withAlpha ((juce::uint8) 0x99), cOut.withMultipliedBrightness (1.1f).withAlpha ((juce::uint8) 0x80), cOut.withMultipliedBrightness (0.9f).withAlpha ((juce::uint8) 0x4c), widget.withAlpha ((juce::uint8) 0x66), shadow.withAlpha (0.0f) }));
    else
        g.setGradientFill (thresholdGradient (h, t, { cOut.withRotatedHue (-0.02f), cOut.withRotatedHue (-0.02f).withMultipliedBrightness (1.2f), cOut, cOut.withRotatedHue (0.07f).withMultipliedBrightness (0.33f).withAlpha ((juce::uint8) 0x80), shadow.withAlpha ((juce::uint8) 0x80) }));
    g.fillPath (closed (out));
    g.setGradientFill (thresholdGradient (h, t, { cOut.withBrightness (0.8f).withRotatedHue (0.07f), cOut.withBrightness (0.8f).withRotatedHue (0.03f), cOut.withBrightness (1.0f), cOut.withBrightness (0.5f).withRotatedHue (-0.1f), shadow.withAlpha (0.0f) }));
    g.strokePath (out, stroke);

    const auto accent = findColour (StyleSheet::accentColourId);
    g.setGradientFill (juce::ColourGradient (accent, 0.0f, 0.0f, accent.withRotatedHue (0.1f).withMultipliedLightness (1.5f), 0.0f, separatorY(), false));
    g.strokePath (gain, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

//==============================================================================
void CompHistGraph::paint (juce::Graphics& g)
{
    updateHistoryImage();
    paintBackground (g);
    g.drawImageAt (historyImage, 0, 0);
    if (infoButton.getToggleState() || isMouseButtonDown())
        paintOverlays (g);
    paintShine (g, this);
    paintFade (g, this);
}

void CompHistGraph::paintBackground (juce::Graphics& g)
{
    refreshColors();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    g.fillAll (shadow);

    const float h = (float) getHeight(), sepY = separatorY();
    if (h - sepY <= 0.0f)
        return;
    const auto curve = compressor->readGainCurve();
    const float T = curve.threshold;
    const bool upper = curve.mode == 0 || curve.mode == 3;
    const float gT = juce::jlimit (1.0f, 6.0f, std::abs (CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, T / 20.0f))));
    const float gM = juce::jlimit (1.0f, 60.0f, std::abs (CompressorProcessor::gainChangeFor (curve, upper ? 1.0f : 0.001f)));

    juce::ColourGradient tint (shadow.withAlpha (0.0f), 0.0f, sepY, shadow.withAlpha (0.0f), 0.0f, h, false);
    for (float y = sepY; y < h; y += 5.0f)
    {
        const float L = levelAtY (juce::jlimit (levelTop(), levelTop() + juce::jmax (0.0f, levelSpan()), (float) (int) y));
        const float gain = CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, L / 20.0f));
        const float a = T != 0.0f ? juce::jmin (1.0f, std::abs (gain / T)) : 0.001f;
        const float b = juce::jmin (1.0f, std::abs (gain / gM));
        const float c = juce::jmin (1.0f, std::abs (gain - gT) / gT);
        const bool acting = upper ? L >= T : L <= T;
        const auto colour = acting ? accent.withRotatedHue (-0.5f * a).withMultipliedAlpha ((1.0f - b) * juce::jmax (0.0f, 1.0f - 2.0f * a))
                                   : accent.withRotatedHue (-0.2f * b).withMultipliedAlpha (1.0f - c).withMultipliedBrightness (0.8f);
        tint.addColour (juce::jlimit (0.01, 0.99, (double) ((y - sepY) / (h - sepY))), colour);
    }
    g.setGradientFill (tint);
    g.fillAll();
}

void CompHistGraph::paintReadouts (juce::Graphics& g)
{
    const auto texts = getReadouts();
    if (texts.isEmpty())
        return;
    const int k = columnIndex (pointerX);
    const float ys[] = { yOfLevel (inHistory[k]), yOfLevel (outHistory[k]), yOfGain (gainHistory[k]) };
    const auto text = findColour (StyleSheet::textColourId).withMultipliedBrightness (1.2f);
    const auto gainColour = findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f);
    g.setFont (12.0f);
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> box (pointerX + 3.0f, (float) (int) ys[i], 80.0f, 20.0f);
        g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (i < 2 ? text : gainColour);
        g.fillRect (pointerX, ys[i], 4.0f, 4.0f);
        g.drawText (texts[i], box, juce::Justification::centred);
    }
}

void CompHistGraph::paintGrid (juce::Graphics& g, bool gainArea)
{
    static const float levelMarks[] = { 0, -1, -3, -6, -9, -12, -18, -24, -36, -48, -60 };
    static const float gainMarks[] = { 0, 1, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    static const int labelMarks[] = { 0, 1, 3, 6, 12, 24, 48, 60 };
    const float w = (float) getWidth();
    const float gMax = juce::jlimit (6.0f, 60.0f, -1.5f * thresholdDb());
    const auto lineColour = findColour (StyleSheet::outlineColourId);

    float lastBright = 0.0f;
    for (int i = 0; i < 11; ++i)
    {
        const float mark = gainArea ? gainMarks[i] : -levelMarks[i];
        if (gainArea && mark > gMax)
            break;
        const bool bright = mark <= 3.0f || mark == 2.0f * lastBright;
        if (bright)
            lastBright = mark;
        const float y = gainArea ? yOfGain (-mark) : yOfLevel (-mark);
        g.setColour (lineColour.withAlpha ((juce::uint8) (bright ? 0x33 : 0x1a)));
        g.drawLine (4.0f, y, w - 4.0f, y, 1.0f);
    }

    g.setFont (juce::Font (10.0f));
    g.setColour (gainArea ? findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f) : findColour (StyleSheet::textColourId));
    int lastTop = -1000;
    for (int mark : labelMarks)
    {
        if (gainArea && (mark == 0 || (float) mark >= gMax))
            continue;
        const float y = gainArea ? juce::jlimit (0.0f, separatorY(), yOfGain ((float) -mark)) : yOfLevel ((float) -mark);
        const int top = (int) y - 10;
        if (lastTop != -1000 && top <= lastTop + 10)
            continue;
        g.drawText (juce::String (mark), juce::Rectangle<int> (0, top, 20, 20), juce::Justification::centred);
        lastTop = top;
    }
}

void CompHistGraph::paintOverlays (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), sepY = separatorY();
    const float thrY = (float) (int) yOfLevel (thresholdDb());

    if (isMouseButtonDown() || ! sharedData->playHead.getPositionInfo().getIsPlaying())
        paintReadouts (g);

    if (w - 4.0f > 4.0f)
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0xa8));
        g.fillRect (4.0f, thrY, w - 8.0f, 1.0f);
    }
    g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha ((juce::uint8) 0xcc));
    g.fillRect (0.0f, 0.0f, juce::jmin (w, 22.0f), h);

    g.setColour (findColour (StyleSheet::shadowColourId));
    g.drawLine (0.0f, sepY, w, sepY, 6.0f);
    g.setColour (juce::Colours::lightblue.withAlpha ((juce::uint8) 0xb2));
    const juce::Line<float> grip[] = { { 2, sepY - 2, 10, sepY - 3 }, { 2, sepY + 2, 10, sepY + 3 }, { 2, sepY, 18, sepY }, { 10, sepY - 3, 18, sepY - 2 }, { 10, sepY + 3, 18, sepY + 2 } };
    for (const auto& line : grip)
        g.drawLine (line, 1.0f);

    paintGrid (g, false);
    paintGrid (g, true);

    if (isMouseButtonDown())
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawText (juce::String ((double) thresholdDb()), juce::Rectangle<int> (0, (int) thrY, 20, 20), juce::Justification::centred);
    }
}

//==============================================================================
bool CompHistGraph::nearThreshold (float y) const noexcept { return std::abs (y - yOfLevel (thresholdDb())) < 10.0f; }

bool CompHistGraph::nearSeparator (juce::Point<float> p) const noexcept
{
    return infoButton.getToggleState() && std::abs (p.y - separatorY()) < 10.0f && p.x <= 29.0f;
}

void CompHistGraph::mouseMove (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    setMouseCursor (nearThreshold (e.position.y) || nearSeparator (e.position) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void CompHistGraph::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    pointerX = -1.0f;
}

void CompHistGraph::mouseDown (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    if (nearThreshold (e.position.y))
        thresholdDragStart = compressor->param (CompressorProcessor::thresholdIndex).getValue();
    else if (nearSeparator (e.position))
        draggingSeparator = true;
}

void CompHistGraph::mouseDrag (const juce::MouseEvent& e)
{
    pointerX = e.position.x;
    const float h = (float) juce::jmax (1, getHeight());
    if (draggingSeparator)
    {
        separator = juce::jlimit (0.1f, 0.7f, e.position.y / h);
        needsFullRedraw = true;
        if (auto* parent = getParentComponent())
            parent->resized();
        return;
    }
    if (thresholdDragStart < 0.0f)
        return;
    const float y = (float) (int) juce::jlimit (levelTop(), levelTop() + juce::jmax (0.0f, levelSpan()), e.position.y);
    auto& threshold = compressor->param (CompressorProcessor::thresholdIndex);
    threshold.updateValue (threshold.toNormalised (levelAtY (y)), true, 0.0);
}

void CompHistGraph::mouseUp (const juce::MouseEvent&)
{
    thresholdDragStart = -1.0f;
    draggingSeparator = false;
}

//==============================================================================
void CompHistGraph::ZoomButton::mouseDown (const juce::MouseEvent&) { dragStartRate = compressor->historyRate.load(); }

void CompHistGraph::ZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();
    compressor->historyRate = juce::jlimit (CompressorProcessor::minHistoryRate, CompressorProcessor::maxHistoryRate,
                                            dragStartRate + 200.0f * (float) offset.x - 200.0f * (float) offset.y);
    repaint();
}

void CompHistGraph::ZoomButton::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float half = 0.25f * w + 0.23f * ((compressor->historyRate.load() - 100.0f) / 2000.0f) * w;
    auto icon = IconPaths::zoomIn();
    const juce::Rectangle<float> box (w / 2.0f - half, w / 2.0f - half, 2.0f * half, 2.0f * half);
    g.setColour (juce::Colours::white);
    g.strokePath (icon, juce::PathStrokeType (1.0f), icon.getTransformToScaleToFit (box, true));
}
