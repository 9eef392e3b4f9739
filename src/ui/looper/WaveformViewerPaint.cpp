// The viewer's waveform outline and its painting.
#include "ui/looper/WaveformViewer.h"
#include "engine/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A level's height as a fraction of half the viewer: -48 dB and below sit on the centre line. */
float levelToHeight (float level)
{
    // Silence gets the same value as the -100 dB floor, -52, without taking the logarithm of zero.
    // Level 1 gives 48 / 51 = 0.94, level 0.5 about 42 / 51 = 0.82, level 0.001 (-60 dB) is
    // clamped to 0; full height needs +3 dB.
    const float dB = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) + 48.0f : -52.0f;
    return juce::jlimit (0.0f, 1.0f, dB / 51.0f);
}
}   // namespace

// Builds into an emptied path and compares the result with the old one. The gradient is compared
// too, as recording can tint the colours while the outline stays the same. A viewer below 20 x 10
// pixels keeps its old path.
void WaveformViewer::RebuildPath()
{
    if (getWidth() < 20 || getHeight() < 10)
        return;
    const auto previous = std::move (wavePath);
    // Copied, not moved: buildPath leaves the gradient untouched when the viewer is hidden, so it
    // must still hold its colours.
    const auto previousGradient = waveGradient;
    wavePath = {};
    buildPath();
    if (wavePath != previous || waveGradient != previousGradient)
        ++pathRevision;
}

// Draws one closed shape: from the right edge leftwards along the top with channel 0, then back to
// the right along the bottom with channel 1. The path must be empty on entry, since the points are
// appended.
void WaveformViewer::buildPath()
{
    const int w = getWidth(), h = getHeight();
    // Leaves the path empty, which makes paint() build it once the viewer shows again.
    if (! isShownOnScreen() || player == nullptr)
        return;

    ++pathBuilds;
    waveGradient.clearColours();
    // The end stops come first, so that the gradient is complete for a flat clip too; the loop's
    // own stops lie strictly between 0 and 1.
    waveGradient.addColour (0.0, waveColour);
    waveGradient.addColour (1.0, waveColour);

    const float fw = (float) w, half = (float) (h / 2);
    wavePath.startNewSubPath (fw, half);

    const int N = clipLength();
    // Only the start point is left, and a path without lines still counts as empty, so later
    // paints try again.
    if ((double) N * (double) viewLength < (double) minSamplesToDraw)
        return;

    // Samples per pixel column: 441000 samples, half of them shown over 300 pixels, give 735. At
    // least 1, for windows with fewer samples than pixels.
    const int spp = juce::jmax (1, (int) ((double) N * (double) viewLength / (double) w));
    const bool redTint = player->isRecording.load() || player->isStacking.load();
    const auto levelAt = [&] (int x, int channel) {
        const auto s = (int) ((double) N * fractionAt ((float) x));
        return player->getCachedRMS (s, spp, channel);
    };

    // The top takes a point and a colour stop every third pixel, which keeps the number of stops
    // to a third of the width; the bottom takes a point at each pixel.
    for (int x = w - 1; x > 1; x -= 3)
    {
        const float level = levelAt (x, 0);
        wavePath.lineTo ((float) x, half - levelToHeight (level) * half);

        // The distance from the middle dims the colour: at width 400, x = 100 gives k = 100 and a
        // factor of 1 - 200 / 400 = 0.5. Louder columns are brighter and more saturated, and keep
        // closer to the wave colour's hue.
        const int k = std::abs (x - w / 2);
        auto c = waveColour.withSaturation (0.3f + 0.2f * level)
                     .withBrightness (0.05f + 0.5f * level)
                     .withRotatedHue ((1.0f - level) * 0.1f)
                     .withMultipliedBrightness (1.0f - 2.0f * (float) k / fw);
        if (redTint)
            c = c.interpolatedWith (juce::Colours::red, 0.5f);
        // Positions run against x: the rightmost column lies near 0. As x falls through the loop,
        // the stops are added in rising order.
        waveGradient.addColour (juce::jlimit (0.0, 1.0, 1.0 - (double) x / (double) w), c);
    }
    for (int x = 2; x <= w - 1; ++x)
        wavePath.lineTo ((float) x, half + levelToHeight (levelAt (x, 1)) * half);
    wavePath.closeSubPath();

    // Shrinks the outline to leave a margin of 4 pixels, and more below for a visible navigator.
    // At height 100 the range 0 to 100 becomes 4 to 96; with a navigator 20 high the scale is 0.82
    // and the shift -1, so the centre line moves from 50 to 40.
    const int nh = navigator != nullptr && navigator->isVisible() ? navigator->getHeight() : 0;
    const float sy = (float) (h - 8 - nh / 2) / (float) h;
    const float ty = (float) (4 - nh / 4);
    wavePath.applyTransform (juce::AffineTransform::scale ((fw - 8.0f) / fw, sy).translated (4.0f, ty));
}

void WaveformViewer::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 70 || h < 10 || player == nullptr)
        return;
    // A path built while hidden is empty, so the first paint on screen has to make it.
    if (isShownOnScreen() && wavePath.isEmpty())
        RebuildPath();

    if (h <= 30)
    {
        paintCompact (g);
        return;
    }
    // From here on, each branch fills the whole background. paintCompact turns this off again,
    // because it leaves pixels uncovered.
    setOpaque (true);
    refreshColors();
    // A strip-only frame is safe only while the rest of the viewer still shows what this draws.
    // Only a whole frame says what the screen shows: a whole paint may be a snapshot.
    if (paintedPicture != picture())
        paintedPicture.reset();

    if (clipLength() <= 0)
    {
        g.fillAll (findColour (StyleSheet::shadowColourId));
        paintNotLoaded (g);
        paintEdges (g);
        return;
    }

    // Read once and then kept: repaintFrame computes its strips from this same line, so a paint in
    // between must not move it.
    if (! shownLine)
        shownLine = readPlayLine();
    const auto line = *shownLine;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        // What does not move with the line comes from images. The line lies under the outline:
        // its column comes from a picture drawn with the line in every column, as each pixel is
        // drawn from what lies under it alone.
        refreshStillImages();
        g.drawImageAt (still, 0, 0);
        if (line.x >= 0.0f)
        {
            // The saved state ends with this block; otherwise the one-column clip would also cut
            // off the glow and the drop frame.
            juce::Graphics::ScopedSaveState column (g);
            g.reduceClipRegion ((int) line.x, 0, 1, h);
            g.drawImageAt (stillLined, 0, 0);
        }
    }
    else
    {
        // Resampling an image would blur it.
        paintStill (g, line.x >= 0.0f ? juce::Rectangle<int> ((int) line.x, 0, 1, h) : juce::Rectangle<int>());
    }
    if (line.x >= 0.0f)
        paintGlow (g, line);
    paintEdges (g);
}

// The order makes the layers: background, bars, play line, outline, title. The line has to come
// before the outline to lie under it.
void WaveformViewer::paintStill (juce::Graphics& g, juce::Rectangle<int> lineArea)
{
    g.fillAll (findColour (StyleSheet::shadowColourId));
    if (! isLongClip())
        paintBars (g);
    if (! lineArea.isEmpty())
        paintPositionLine (g, lineArea);
    paintWave (g);
    paintTitle (g);
}

void WaveformViewer::refreshStillImages()
{
    const StillKey key { picture(), findColour (StyleSheet::shadowColourId).getARGB(), findColour (StyleSheet::textColourId).getARGB() };
    // Both pictures are reused until the key or the outline differs, so a frame in which only the
    // line moved costs image copies instead of path filling.
    if (still.isValid() && key == stillKey && wavePath == stillPath)
        return;
    stillKey = key;
    stillPath = wavePath;
    for (auto* image : { &still, &stillLined })
    {
        // New memory is taken only when the size changed. Clearing the old image keeps earlier
        // pixels from showing through a translucent background.
        if (image->getWidth() != getWidth() || image->getHeight() != getHeight())
            *image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        else
            image->clear (image->getBounds());
        juce::Graphics g (*image);
        // The same drawing serves both images; the lined one gets the full bounds as its line
        // area, so any column can be cut from it.
        paintStill (g, image == &stillLined ? getLocalBounds() : juce::Rectangle<int>());
    }
}

// Turns the position into a pixel of the shown window; while recording, the record position takes
// precedence. With 1000 samples, viewStart 0.25 and viewLength 0.5, the window runs from 250 to
// 750, and position 500 at width 400 gives x = 200. A default PlayLine, with x at -1, means no
// line.
WaveformViewer::PlayLine WaveformViewer::readPlayLine()
{
    PlayLine line;
    const bool recording = player->isRecording.load();
    if (! recording && ! player->isPlaying())
        return line;

    const double N = (double) clipLength();
    const double P = recording ? (double) player->recordPosition.load() : (double) player->playPosition.load();
    const double a = (double) viewStart * N, b = a + N * (double) viewLength;
    // Both ends are excluded, so a position exactly at the start or the end of the window draws no
    // line.
    if (! (a < P && P < b))
        return line;

    const auto X = (float) ((double) getWidth() * (P - a) / (b - a));
    if (X == 0.0f)
        return line;
    line.x = X;
    // At normal speed the trail is 10 pixels; reverse playback makes it negative, which flips the
    // glow to the other side.
    line.trail = 10.0f * player->readSmoothedRate();
    line.gain = juce::jmin (1.0f, AudioNode::decibelsToGain (player->outNode.getOutputLevel (-1)));
    line.envelope = player->envelope.value.load();
    return line;
}

juce::Rectangle<int> WaveformViewer::lineArea (const PlayLine& line) const
{
    // The shine reaches four trails behind the line, the trail two, and both end at the line,
    // behind it as the playback runs; a short trail draws a two-pixel line. One pixel more on
    // each side for antialiased edges.
    const float behind = 4.0f * std::abs (line.trail) + 2.0f, ahead = 2.0f;
    const bool forwards = line.trail >= 0.0f;
    // For x = 100 and trail 10, behind is 42 and the strip covers 57 to 103; with trail -10 it
    // covers 97 to 143.
    const int left = (int) std::floor (line.x - (forwards ? behind : ahead)) - 1;
    const int right = (int) std::ceil (line.x + (forwards ? ahead : behind)) + 1;
    return { left, 0, right - left, getHeight() };
}

void WaveformViewer::repaintFrame()
{
    // A line at rest draws its shine from a gradient of no length, which juce may spread over
    // the whole outline: such frames are whole.
    const auto moving = [] (const PlayLine& line) { return line.x >= 0.0f && std::abs (line.trail) >= 0.01f; };
    if (player != nullptr && shownLine && moving (*shownLine) && paintedPicture == picture())
    {
        // If the line has stopped or left the window, this reading is dropped and the whole viewer
        // is drawn instead.
        const auto next = readPlayLine();
        if (moving (next))
        {
            // The old strip must be requested before shownLine is replaced, or the previous glow
            // would stay on screen.
            repaint (lineArea (*shownLine));
            repaint (lineArea (next));
            shownLine = next;
            return;
        }
    }
    // A whole frame starts afresh: the next paint reads a new line, and the picture noted here is
    // what later frames must match to repaint strips only.
    shownLine.reset();
    paintedPicture = picture();
    repaint();
}

// The small form: a grey bar and a white knob for the position in the whole clip, whatever window
// is shown. The children are hidden on each paint.
void WaveformViewer::paintCompact (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    for (auto* child : getChildren())
        child->setVisible (false);
    setOpaque (false);

    g.setColour (juce::Colours::grey);
    g.fillRoundedRectangle (5.0f, (float) (h / 2 - 2), (float) (w - 10), 4.0f, 2.0f);

    const int N = clipLength();
    const float p = player->isPlaying() && N > 0 ? juce::jlimit (0.0f, 1.0f, player->playPosition.load() / (float) N) : 0.0f;
    // The knob's left edge travels over the width less its own diameter, so it stays inside. At
    // 200 x 24 it is 18 wide, and halfway its left edge is at 91 and its centre at 100.
    const float d = 0.75f * (float) h;
    g.setColour (juce::Colours::white);
    g.fillEllipse (((float) w - d) * p, (float) h / 2.0f - d / 2.0f, d, d);
}

void WaveformViewer::paintNotLoaded (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    for (auto* marker : markers)
        marker->setVisible (false);

    const auto text = findColour (StyleSheet::textColourId);
    if (player->isDownloading())
    {
        // The progress counts to 100 and becomes a share of the full circle: 25 fills a quarter,
        // clockwise from the top.
        juce::Path pie;
        const float progress = (float) player->apiAdaptor.downloadProgress.load() / 100.0f;
        pie.addPieSegment ((float) (w / 2 - 20), (float) (h / 2 - 20), 40.0f, 40.0f, 0.0f,
                           juce::MathConstants<float>::twoPi * progress, 0.0f);
        g.setColour (text);
        g.fillPath (pie);
        return;
    }

    // The dark graph surface takes the palette's bright text, in light palettes as in dark ones.
    g.setColour (findColour (StyleSheet::brightTextColourId));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    const bool busy = player->isLoading() || player->isSaving();
    g.drawText (busy ? "... loading ..." : "drop audio here", 0, h / 2, w, h / 2, juce::Justification::centred, true);
}

// Shades each bar from its colour at the start to transparent at its end, all in one gradient over
// the full width.
void WaveformViewer::paintBars (juce::Graphics& g)
{
    const int w = getWidth();
    const bool red = player->isRecording.load() || player->isStacking.load();
    const auto c = red ? juce::Colour (juce::Colours::darkred) : juce::Colours::white.withAlpha ((juce::uint8) 0x0d);
    const float M = player->valueOf (SamplePlayer::measureLengthParam);

    juce::ColourGradient shade (c, 0.0f, 0.0f, juce::Colours::transparentBlack, (float) w, 0.0f, false);
    for (int f = 1; (float) f < M; ++f)
    {
        // Two close stops make the sharp edge between bars: with M = 4, the first fade ends at
        // 0.24 and the next bar starts at 0.25. The lower limit of 0 matters above 100 bars, where
        // f / M - 0.01 can be negative.
        shade.addColour (juce::jmax (0.0, (double) f / M - 0.01), juce::Colours::transparentBlack);
        shade.addColour ((double) f / M, c);
    }
    g.setGradientFill (shade);
    g.fillAll();
}

void WaveformViewer::paintPositionLine (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xa8));
    g.fillRect (area);
}

void WaveformViewer::paintWave (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill (waveGradient);
    g.fillPath (wavePath);
    // Below 13 pixels the centre line's width, w - 12, would be zero or negative.
    if (w >= 13)
        g.fillRect (4, h / 2, w - 12, 1);

    const auto o = waveColour.withBrightness (0.7f).withSaturation (0.4f);
    g.setGradientFill (juce::ColourGradient (o, (float) w / 2.0f, (float) h / 2.0f,
                                             o.withRotatedHue (0.1f).withMultipliedBrightness (0.4f), (float) w / 4.0f, (float) h, true));
    g.strokePath (wavePath, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::String WaveformViewer::getTitleText() const
{
    if (player == nullptr)
        return {};
    auto title = player->getTrackTitle();
    // Without a track title the file name stands in, and either may lose the ending: "kick_p"
    // shows as "kick".
    if (title.isEmpty())
        title = player->clip->getFile().getFileNameWithoutExtension();
    return title.endsWith ("_p") ? title.dropLastCharacters (2) : title;
}

void WaveformViewer::paintTitle (juce::Graphics& g)
{
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x80));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText (getTitleText(), 5, getHeight() - 20, 2 * getWidth() / 3, 20, juce::Justification::centredLeft, true);
}

// Draws the moving light in up to three layers: a coloured trail behind the line, a thin line
// where the trail is short, and a shine inside the outline. Each is placed from the signed trail
// W, so reverse playback mirrors it.
void WaveformViewer::paintGlow (juce::Graphics& g, const PlayLine& line)
{
    const int h = getHeight();
    const float X = line.x, W = line.trail;
    const float B = 0.4f + 0.6f * line.gain;
    const bool red = player->isRecording.load() || player->isStacking.load();

    // The hue turns with speed and direction: a trail of 10 shifts it by 0.05 of the colour
    // circle, -10 by as much the other way. Recording and stacking use plain red instead.
    auto e = red ? juce::Colour (juce::Colours::red)
                 : juce::Colour (juce::Colours::yellowgreen).withRotatedHue (W / 200.0f).withMultipliedBrightness (B).withAlpha ((juce::uint8) 0x66);
    float A = 1.0f;
    // In play modes other than 0, a clip that is not long lets the envelope fade the glow: at 0.5
    // the hue turns by a further 0.15 and the opacity halves.
    if (player->playMode.load() != 0 && ! isLongClip() && ! red)
        A = line.envelope;
    e = e.withRotatedHue ((1.0f - A) * 0.3f).withMultipliedAlpha (A);

    juce::ColourGradient trail (juce::Colours::transparentBlack, X - W, 0.0f, e, X, 0.0f, false);
    trail.addColour (juce::jmin (1.0, 1.0001), juce::Colours::transparentBlack);
    g.setGradientFill (trail);
    // A rectangle needs a positive width, so each direction has its own: left of the line
    // forwards, right of it in reverse. A trail of 0 fills nothing.
    if (W > 0.0f)
        g.fillRect (juce::Rectangle<float> (X - 2.0f * W, 0.0f, 2.0f * W, (float) h));
    else if (W < 0.0f)
        g.fillRect (juce::Rectangle<float> (X, 0.0f, -2.0f * W, (float) h));
    if (W < 2.0f)
    {
        g.setColour (e);
        g.drawLine (X, 0.0f, X, (float) h, 2.0f);
    }

    const auto highlight = red ? juce::Colour (juce::Colours::orangered) : juce::Colours::blanchedalmond.withAlpha ((juce::uint8) 0xa8);
    // The shine rises over four trail lengths and peaks just short of the line: for W = 10 it
    // starts 40 pixels behind and is brightest 0.4 pixels behind. Filling the outline instead of a
    // rectangle lights the waveform alone.
    juce::ColourGradient shine (juce::Colours::transparentBlack, X - 4.0f * W, 0.0f, juce::Colours::transparentBlack, X, 0.0f, false);
    shine.addColour (0.99, highlight);
    g.setGradientFill (shine);
    g.fillPath (wavePath);
}

void WaveformViewer::paintEdges (juce::Graphics& g)
{
    if (! dragHover)
        return;
    g.setColour (juce::Colours::greenyellow);
    g.drawRect (getLocalBounds(), 2);
    // The cursor stays after the frame is gone, until another handler sets it; itemDropped and
    // mouseExit bring the dragging hand back.
    setMouseCursor (juce::MouseCursor::CopyingCursor);
}
