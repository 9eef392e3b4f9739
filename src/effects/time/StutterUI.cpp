/*
 * Builds the stutter's editor and draws its bar picture. frameChanged() turns new samples of the
 * processor's bar history into columns of levelImage; paint() stretches that image over the view
 * and lays the grain, the heads and the grid on top. The two share lastDrawn, a sample index that
 * tells how far the image is filled and where the gold line stands. Mouse input goes the other
 * way, through point() into the position and length parameters.
 */
#include "effects/time/StutterUI.h"
#include "effects/time/StutterProcessor.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

StutterUI::StutterUI (StutterProcessor* p)
    : processor (p), thruMeter (&p->thruNode, "Thru"), stutterMeter (&p->stutterNode, "Stutters"), viewer (p)
{
    // One slider per parameter, in index order, so sliders[i] belongs to parameter i; resized()
    // relies on that when it picks sliders by the processor's indices.
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor->getControlParameter (i))));

    addAndMakeVisible (thruMeter);
    addAndMakeVisible (stutterMeter);
    addAndMakeVisible (viewer);
    for (auto* b : { &gateButton, &dynamicsButton })
    {
        // The button flips its state before onClick runs, so the lambdas below pass on the new
        // state.
        b->setClickingTogglesState (true);
        addAndMakeVisible (*b);
    }
    gateButton.onClick = [this] { processor->setGate (gateButton.getToggleState()); };
    dynamicsButton.onClick = [this] { processor->setDynamics (dynamicsButton.getToggleState()); };

    // Comes last because it calls resized(), which places the children added above. At 700 x 250
    // the viewer gets 632 x 117 pixels and the knob row starts at y 129.
    setSize (700, 250);
}

StutterUI::~StutterUI() = default;

void StutterUI::resized()
{
    const int w = getWidth(), h = getHeight();
    viewer.setBounds (4, 4, w - 68, h / 2 - 8);
    stutterMeter.setBounds (w - 60, 0, 30, 3 * h / 4);
    thruMeter.setBounds (w - 30, 0, 30, 3 * h / 4);
    const int y0 = h / 2 + 4;
    gateButton.setBounds (4, y0, 100, 25);
    dynamicsButton.setBounds (4, y0 + 30, 100, 25);
    // OwnedArray returns null for an index out of range, so a missing slider is passed over.
    for (int i = StutterProcessor::lengthIndex; i <= StutterProcessor::fadeIndex; ++i)
        if (auto* s = sliders[i])
            s->setBounds (150 + 80 * (i - StutterProcessor::lengthIndex), y0, 80, 80);
}

//==============================================================================
StutterUI::MeasureViewer::MeasureViewer (StutterProcessor* p)
    : SyncRepaintProxy (this),
      processor (p),
      positionParam (p->getControlParameter (StutterProcessor::positionIndex)),
      lengthParam (p->getControlParameter (StutterProcessor::lengthIndex)),
      enabledParam (p->getControlParameter (StutterProcessor::enabledIndex))
{
    maxRepaintsPerSecond = 20.0f;
    levelImage.clear (levelImage.getBounds(), findColour (StyleSheet::shadowColourId));
    processor->addChangeListener (this);
}

// Without this the processor would go on sending change messages to a deleted view.
StutterUI::MeasureViewer::~MeasureViewer() { processor->removeChangeListener (this); }

void StutterUI::MeasureViewer::resized()
{
    // The image holds 1.5 pixels per screen pixel both ways, as paint() squeezes its 0.75 x height
    // into half the height: a 632 x 117 view gets 948 x 87. Rescaling keeps the levels already
    // drawn, and lastDrawn stays valid because it counts samples, not columns. A tiny view keeps
    // the old image, so its size never reaches zero.
    if (getWidth() >= 100 && getHeight() >= 20)
        levelImage = levelImage.rescaled ((int) (1.5f * (float) getWidth()), (int) (0.75f * (float) getHeight()));
}

bool StutterUI::MeasureViewer::frameChanged()
{
    auto bars = processor->getBarsForView();
    if (bars == nullptr)
        return false;
    const auto& history = bars->buffers[StutterProcessor::barHistoryBuffer];
    const int l = history.getNumSamples();
    const int w = processor->writePosition.load();
    if (w == lastDrawn || l <= 0)
        return false;

    const int wi = levelImage.getWidth(), hi = levelImage.getHeight();
    // Samples per image column, at least 1: a bar of 88200 samples on 300 columns gives 294.
    const int s = juce::jmax (1, l / juce::jmax (1, wi));
    // A write position behind lastDrawn means the bar has wrapped, so this call only finishes the
    // old bar. With lastDrawn at 88000 and w at 300 it draws up to 88200, and the next call starts
    // again from 0.
    const int end = lastDrawn > w ? l : w;
    const int x0 = lastDrawn / s, x1 = end / s;

    if (x0 < x1)
    {
        juce::Graphics g (levelImage);
        g.setColour (juce::Colours::black);
        g.fillRect (x0, 0, x1 - x0, hi);

        // RMS of the samples in column x, averaged over the first two channels. The column just
        // past the end of the bar has no samples and counts as silent, which also avoids a
        // division by zero.
        const auto level = [&] (int x) {
            const int from = x * s, to = juce::jmin (l, from + s);
            if (to <= from || history.hasBeenCleared())
                return 0.0f;
            const auto rms = [&] (int c) {
                double sum = 0.0;
                for (int i = from; i < to; ++i)
                    sum += (double) history.getSample (c, i) * history.getSample (c, i);
                return (float) std::sqrt (sum / (to - from));
            };
            return history.getNumChannels() > 1 ? 0.5f * rms (0) + 0.5f * rms (1) : rms (0);
        };

        const auto base = findColour (StyleSheet::textColourId);
        juce::Path path;
        // Starting at the last point of the previous call joins the new stretch to the old one
        // without a gap.
        path.startNewSubPath (lastPoint);
        juce::ColourGradient gradient (base, (float) x0, 0.0f, base, (float) x1, 0.0f, false);
        for (int x = x0; x <= x1; ++x)
        {
            const float v = level (x);
            lastPoint = { (float) x, v * (float) hi };
            path.lineTo (lastPoint);
            const auto c = base.withMultipliedBrightness (v);
            // The end colours exist already and are overwritten; every second column between them
            // adds a stop at its share of the stretch. With x0 = 10 and x1 = 20, column 14 lands
            // at 0.4.
            if (x == x0 || x == x1)
                gradient.setColour (x == x0 ? 0 : gradient.getNumColours() - 1, c);
            else if (x % 2 == 0)
                gradient.addColour ((double) (x - x0) / (double) (x1 - x0), c);
        }
        // Copied before the path is closed along the top edge, so the white line follows the
        // levels only and not the sides or the base.
        auto outline = path;
        path.lineTo ((float) x1, 0.0f);
        path.lineTo ((float) x0, 0.0f);
        path.closeSubPath();
        g.setGradientFill (gradient);
        g.fillPath (path);
        g.setColour (juce::Colours::white);
        g.strokePath (outline, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        lastDrawn = end;
    }

    if (lastDrawn == l || x0 == x1)
    {
        lastDrawn = 0;
        // Moves the pen back to the left edge, or the next path would begin with a line across the
        // whole picture.
        lastPoint.x = 0.0f;
    }
    return true;
}

void StutterUI::MeasureViewer::paint (juce::Graphics& g)
{
    refreshColors();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Positions and lengths below are in samples and become pixels by w / l; at least 1 keeps the
    // division valid before a bar length is known.
    const float l = (float) juce::jmax (1, processor->barLength.load());

    // The picture's levels hang from its top edge: flipped into the upper half they rise from
    // the centre line, and as they are in the lower half they fall from it.
    const float half = (float) (getHeight() / 2);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::verticalFlip (half));
        g.drawImage (levelImage, juce::Rectangle<float> (0.0f, 0.0f, w, half), juce::RectanglePlacement::stretchToFit);
    }
    g.drawImage (levelImage, juce::Rectangle<float> (0.0f, half, w, half), juce::RectanglePlacement::stretchToFit);

    if (h > 0.0f)
    {
        g.setColour (juce::Colours::gold);
        g.fillRect ((float) (int) ((float) lastDrawn * w / l), 0.0f, 1.0f, h);
    }

    const bool engaged = ParameterSetup::valueOf (*enabledParam) != 0.0f;
    g.setColour (juce::Colours::lightcyan.withAlpha (grainAlpha (engaged)));
    const float start = (float) processor->grainStart.load();
    // With a bar of 88200 samples on 600 pixels, a grain starting at 22050 is drawn from x = 150.
    // Its width is scaled by the pitch target as well.
    g.fillRect (start * w / l, 0.0f, processor->getRelGrainLength() * processor->pitchTarget.load() * w / l, h);
    // The read position counts from the start of the grain, so the two are added to place the head
    // within the bar.
    if (h > 0.0f)
        g.fillRect ((float) (int) ((start + (float) (int) processor->readPosition.load()) * w / l), 0.0f, 1.0f, h);

    const float pw = processor->getWinLength() * w / l;
    // The limit leaves each block over 2 pixels wide after its gaps and also ends the loop: a step
    // of 0 would never reach w. A window of 11025 samples in a bar of 88200 gives 75 pixel steps
    // on a 600 pixel view.
    if (pw > 4.0f)
    {
        g.setColour (juce::Colours::grey);
        for (float x = 0.0f; x < w; x += pw)
            g.fillRect (x + 1.0f, 2.0f, pw - 2.0f, 10.0f);
    }
    const float pg = processor->getRelGrainLength() * w / l;
    if (pg > 4.0f)
    {
        g.setColour (juce::Colours::skyblue);
        for (float x = 0.0f; x < w; x += pg)
            g.fillRect (x + 1.0f, 14.0f, pg - 2.0f, 5.0f);
    }

    paintShine (g, this);
    paintFade (g, this);
}

void StutterUI::MeasureViewer::point (const juce::MouseEvent& e, bool clamp)
{
    const float w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    // y is turned over because pixels count downwards: a press a quarter of the way down gives
    // 0.75.
    float x = (float) e.x / w, y = 1.0f - (float) e.y / h;
    if (clamp)
    {
        // A drag goes on outside the view, where the raw shares would fall below 0 or rise above
        // 1.
        x = juce::jlimit (0.0f, 1.0f, x);
        y = juce::jlimit (0.0f, 1.0f, y);
    }
    positionParam->updateValue (x, true, 0.0);
    lengthParam->updateValue (y, true, 0.0);
}

void StutterUI::MeasureViewer::mouseDown (const juce::MouseEvent& e)
{
    enabledParam->setValue (1.0f);
    // Both gestures open before the first value is sent and stay open through the drag; mouseUp()
    // closes them.
    positionParam->startGesture();
    lengthParam->startGesture();
    point (e, true);
}

void StutterUI::MeasureViewer::mouseDrag (const juce::MouseEvent& e) { point (e, true); }

void StutterUI::MeasureViewer::mouseUp (const juce::MouseEvent&)
{
    // Only when the live parameter is 1 does letting go release the grain; otherwise it stays
    // engaged after the press.
    if (ParameterSetup::valueOf (processor->liveParam) == 1.0f)
        enabledParam->setValue (0.0f);
    positionParam->endGesture();
    lengthParam->endGesture();
}
