/*
 * Draws an FFT history as a picture whose columns are overwritten in place, and computes the lit
 * bevels of component edges. Painting first brings the image up to the history's current frame:
 * each pending frame becomes a column of pixels, one spectral value per row. The image is then
 * stretched over the view, with cursor, grid and bevels on top. drawnColumn ties this together, as
 * it marks the next column to draw and tells whether a repaint is due. The bevels share one light
 * model, taken from a component's place on its monitor.
 */
#include "effects/eq/Spectrogram.h"
#include "framework/globals.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
// These are the selector's item ids, which the constructor assigns as list position plus one, so
// both lists must keep the same order. They start at 1 because a combo box uses 0 for no
// selection.
enum Mode
{
    fftMag = 1,
    fftPhase,
    fftChange,
    melFFT,
    melChange,
    mfcc,
    mfccChange
};

/** The monitor area around a component's screen bounds, or those bounds when no display holds it. */
juce::Rectangle<int> monitorAreaOf (juce::Rectangle<int> screenBounds)
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds))
        return display->totalArea;
    return screenBounds;
}

/** The light's angle a and depth d of a component, from its place against its monitor's centre. */
std::pair<float, float> bevelLight (juce::Component* component)
{
    const auto screen = component->getScreenBounds();
    const auto monitor = monitorAreaOf (screen);
    const float cx = (float) screen.getX() + (float) screen.getWidth() / 2.0f;
    const float cy = (float) screen.getY() + (float) screen.getHeight() / 2.0f;
    const float mx = (float) (monitor.getX() + monitor.getWidth() / 2);
    const float my = (float) (monitor.getY() + monitor.getHeight() / 2);
    // The angle is 0 for a component straight above the monitor's centre and pi / 2 for one
    // straight to its right.
    const float a = std::atan2 (cx - mx, my - cy);
    // The depth grows with distance and stops at 0.5 from 200 px on; 100 px gives 0.25.
    const float d = 0.5f * juce::jlimit (0.0f, 1.0f, juce::Point<float> (cx, cy).getDistanceFrom ({ mx, my }) / 200.0f);
    return { a, d };
}

// Turns the light so that the cosine peaks for the edge facing away from the centre. For a
// component to the right, a = pi / 2 and the right edge gets cos (0) = 1, the left one cos (pi) =
// -1.
float edgeAngle (Edge edge)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    switch (edge)
    {
        case Edge::right: return -pi / 2.0f;
        case Edge::bottom: return -pi;
        case Edge::left: return pi / 2.0f;
        case Edge::top:
        default: return 0.0f;
    }
}

// An index outside the array, or any index into an empty one, reads as 0; the check is what
// permits getUnchecked.
template <typename ArrayType>
float valueAt (const ArrayType& values, int index)
{
    return juce::isPositiveAndBelow (index, values.size()) ? values.getUnchecked (index) : 0.0f;
}
}   // namespace

float bevelBrightness (float a, float d, Edge edge) { return 1.0f + d * std::cos (a + edgeAngle (edge)); }

float getBevelBrightness (juce::Component* component, Edge edge)
{
    const auto [a, d] = bevelLight (component);
    return bevelBrightness (a, d, edge);
}

juce::Path getBevelPath (juce::Component* component, Edge edge)
{
    const auto screen = component->getScreenBounds();
    // Screen bounds divided by the scale give sizes in the component's own units. The lower limits
    // here and on w keep the divisions below away from zero.
    const float s = juce::jmax (0.01f, juce::Component::getApproximateScaleFactorForComponent (component));
    const float w = (float) juce::jmax (1, screen.getWidth());
    const float W = (float) screen.getWidth() / s, H = (float) screen.getHeight() / s;

    juce::Path p;
    if (edge == Edge::top || edge == Edge::bottom)
    {
        // The inner side is 4 px shorter at each end than the outer one, so neighbouring edges
        // share the diagonal from (-2, -2) to (2, 2) and meet in a mitred corner.
        p.addQuadrilateral (-2.0f, -2.0f, W + 2.0f, -2.0f, W - 2.0f, 2.0f, 2.0f, 2.0f);
        if (edge == Edge::bottom)
            p.applyTransform (juce::AffineTransform::verticalFlip (H));
    }
    else
    {
        p.addQuadrilateral (-2.0f, -2.0f, -2.0f, H + 2.0f, 2.0f, H - 2.0f, 2.0f, 2.0f);
        // A half turn about the centre carries the left trapezoid onto the right edge.
        if (edge == Edge::right)
            p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, W / 2.0f, H / 2.0f));
    }

    const auto monitor = monitorAreaOf (screen);
    const float mx = (float) (monitor.getX() + monitor.getWidth() / 2);
    const float my = (float) (monitor.getY() + monitor.getHeight() / 2);
    // Nudges the edge towards the monitor's centre by the offset over the width: at scale 1, a
    // component 400 px wide whose centre lies 200 px to the right moves 0.5 px left.
    p.applyTransform (juce::AffineTransform::translation (-((float) screen.getX() / s + W / 2.0f - mx) / w,
                                                          -((float) screen.getY() / s + H / 2.0f - my) / w));
    return p;
}

//==============================================================================
Spectrogram::Spectrogram (FFT_History* historyToShow)
    : history (historyToShow), image (juce::Image::ARGB, 500, 200, true)
{
    const juce::StringArray items { "FFT Mag", "FFT Phase", "FFT Change", "Mel FFT", "Mel Change", "MFCC", "MFCC Change" };
    for (int i = 0; i < items.size(); ++i)
        displayMode.addItem (items[i], i + 1);
    displayMode.setSelectedId (fftMag, juce::dontSendNotification);
    // Shown, so every mode can be chosen; a choice applies to the columns drawn from then on.
    addAndMakeVisible (displayMode);

    const int rows = juce::jmax (1, history != nullptr ? history->source.getSize() / 2 : 100);
    image = juce::Image (juce::Image::ARGB, 1000, rows, true);
    setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    setOpaque (true);
}

Spectrogram::~Spectrogram() = default;

void Spectrogram::resized() { displayMode.setBounds (4, 4, 100, 20); }

bool Spectrogram::frameChanged() { return history != nullptr && history->getCurrentFrame() != drawnColumn; }

float Spectrogram::getSpectralDataForY (FFT_Frame* frame, float t) const
{
    if (frame == nullptr)
        return 0.0f;

    const int mode = displayMode.getSelectedId();
    if (mode == fftMag || mode == fftPhase || mode == fftChange)
    {
        // A row reads the bin of its own frequency at the rate the frame was analysed at.
        const double rate = history->source.sharedData->currentSampleRate.load();
        const float f = AudioSpectrumMel.convertFrom0to1 (t);
        // With 2048 bins at 48000 Hz, 1000 Hz gives 42.67 and so bin 43. A rate of 0 is replaced
        // by 44100 to keep the division valid.
        const int i = juce::roundToInt (f * (float) frame->bins.size() / (float) (rate > 0.0 ? rate : 44100.0));
        if (! juce::isPositiveAndBelow (i, frame->bins.size()))
            return 0.0f;
        const auto& record = frame->bins.getReference (i);
        if (mode == fftMag)
            return record.magnitude;
        // The phase of a near-silent bin is shown as 0. Adding 1 puts a deviation of zero at
        // mid-scale, which drawColumn paints at brightness 0.4.
        if (mode == fftPhase)
            return record.magnitude > 0.01f ? record.phaseDeviation + 1.0f : 0.0f;
        return record.magnitudeChange;
    }
    if (mode == melChange)
        return valueAt (frame->melChange, (int) ((float) frame->melChange.size() * t));
    if (mode == mfcc)
        return 0.25f * valueAt (frame->mfcc, (int) ((float) frame->mfcc.size() * t));
    // "Mel FFT", "MFCC Change" (which has no data of its own) and no choice at all.
    return valueAt (frame->mel, (int) ((float) frame->mel.size() * t));
}

void Spectrogram::paint (juce::Graphics& g)
{
    refreshColors();
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f,
                                             findColour (StyleSheet::widgetColourId), 0.0f, (float) getHeight(), false));
    g.fillAll();
    if (history == nullptr || getHeight() <= 0)
        return;

    const int numColumns = FFT_History::numFrames;
    // One image column per frame and one row per pixel of height; rescaling keeps the columns
    // already drawn. This must come before drawNewColumns, which writes at the image's current
    // size.
    if (image.getWidth() != numColumns || image.getHeight() != getHeight())
        image = image.rescaled (numColumns, getHeight());
    drawNewColumns();

    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) getWidth() / (float) image.getWidth(),
                                                                 (float) getHeight() / (float) image.getHeight()));

    const float cursorX = (float) history->getCurrentFrame() / (float) numColumns * (float) getWidth();
    g.setColour (juce::Colours::gold.withAlpha ((juce::uint8) 0x80));
    g.drawLine (cursorX, 4.0f, cursorX, (float) getHeight() - 4.0f, 2.5f);

    drawGrid (g);
    paintShine (g, this);
    drawBevels (g);
}

void Spectrogram::drawNewColumns()
{
    const int numColumns = FFT_History::numFrames;
    // Read once, so a frame completed meanwhile waits for the next paint. The target column itself
    // is not drawn: from 98 to a target of 2 with 100 frames, columns 98, 99, 0 and 1 are. The
    // target must lie below numFrames, or the loop would never end.
    const int target = history->getCurrentFrame();
    while (drawnColumn != target)
    {
        drawColumn (drawnColumn, numColumns);
        drawnColumn = (drawnColumn + 1) % numColumns;
    }
}

void Spectrogram::drawColumn (int column, int numColumns)
{
    if (image.isNull() || image.getHeight() < 1)
        return;

    const float x0 = (float) image.getWidth() * (float) column / (float) numColumns;
    const float x1 = (float) image.getWidth() * (float) (column + 1) / (float) numColumns;
    const int height = image.getHeight();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // The frame is read whole under its lock, so the history's swap never lands mid-column.
    const juce::ScopedLock sl (history->frames.getLock());
    auto* frame = history->frames[column];
    // Kept across rows: a negative value leaves the brightness of the row above in force.
    float b = 0.0f;
    for (int y = 0; y < height; ++y)
    {
        const float t = 1.0f - (float) y / (float) height;
        const float v = getSpectralDataForY (frame, t);
        if (v >= 0.0f)
            b = juce::jmin (v / 2.5f, 1.0f);
        const auto colour = juce::Colours::purple.withRotatedHue (t).withBrightness (b);
        // The upper bound is inclusive, so a column also covers the first pixel of the next, which
        // is overwritten when that one is drawn. The width check stops the last column at the
        // image's edge.
        for (int x = (int) x0; (float) x <= x1 && x < image.getWidth(); ++x)
            pixels.setPixelColour (x, y, colour);
    }
}

juce::Array<Spectrogram::GridMark> Spectrogram::getGridMarks (int width, int height)
{
    juce::Array<GridMark> marks;
    // The step is chosen before f advances, so 100 is reached in tens and followed by 200, and
    // 20000 is the last mark. The values are whole numbers that a float holds exactly, so the
    // label comparisons are reliable.
    for (float f = 20.0f; f < 20000.0f;)
    {
        const float step = f >= 10000.0f ? 2000.0f : f >= 1000.0f ? 1000.0f
                                                 : f >= 100.0f    ? 100.0f
                                                                  : 10.0f;
        f += step;
        const float p = juce::jlimit (0.0f, 1.0f, AudioSpectrumMel.convertTo0to1 (f));
        marks.add ({ f, (int) ((1.0f - p) * (float) height), width - 4 > 30, f == 100.0f || f == 1000.0f || f == 10000.0f });
    }
    return marks;
}

void Spectrogram::drawGrid (juce::Graphics& g)
{
    const int w = getWidth();
    g.setFont (juce::Font (11.0f));
    for (const auto& mark : getGridMarks (w, getHeight()))
    {
        if (mark.line)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
            g.fillRect (30, mark.y, w - 4 - 30, 1);
        }
        if (mark.label)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
            // The box is centred on the mark's row and ends at x = 30, where the grid lines begin.
            g.drawText (juce::String ((int) mark.frequency), 4, mark.y - 10, 26, 20, juce::Justification::centred, true);
        }
    }
}

void Spectrogram::drawBevels (juce::Graphics& g)
{
    const auto c = findColour (StyleSheet::widgetColourId);
    const auto [a, d] = bevelLight (this);
    for (auto edge : { Edge::top, Edge::right, Edge::bottom, Edge::left })
    {
        g.setColour (c.withMultipliedBrightness (bevelBrightness (a, d, edge)));
        g.fillPath (getBevelPath (this, edge));
    }
}
