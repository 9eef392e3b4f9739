/*
 * Compares GradientImage, pixel by pixel, with a plain juce drawing of the same gradient under a
 * table of clips. Each case starts two images from the same noise, draws the full shade into one
 * through juce's own clipping and into the other through fill or fillPath, then counts the pixels
 * that differ. The Graphics objects live in inner scopes, so both drawings are finished before the
 * pixels are read.
 */
#include "ui/style/GradientImage.h"
#include <gtest/gtest.h>

// A shade drawn under a clip draws only the part of its image the clip leaves, to save clipping
// the whole image: the pixels must be those the whole image draws there, whatever the clip (one
// rectangle, several, a shape), and none outside it.
TEST (GradientImage, UnderAClipItDrawsExactlyWhatTheWholeImageDrawsThere)
{
    constexpr int w = 300, h = 200;
    // Radial, with a radius of 200 (160 across, 120 down). The end colours are translucent, so an
    // area drawn twice or left out can show against the noise.
    juce::ColourGradient gradient (juce::Colours::white.withAlpha ((juce::uint8) 18), 90.0f, 60.0f,
                                   juce::Colour (0x80203040), 250.0f, 180.0f, true);
    gradient.addColour (0.3, juce::Colours::transparentWhite);
    juce::Path blob;
    blob.addEllipse (40.0f, 30.0f, 200.0f, 130.0f);

    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> clip;
        // True fills the ellipse through fillPath, false the whole area through fill; the clip
        // applies in both.
        bool shape;
    };
    const Case cases[] = {
        { "no clip", [] (juce::Graphics&) {}, false },
        { "one rectangle", [] (juce::Graphics& g) { g.reduceClipRegion (17, 23, 61, 45); }, false },
        { "two rectangles",
          [] (juce::Graphics& g) {
              juce::RectangleList<int> list;
              list.add ({ 5, 5, 30, 20 });
              list.add ({ 200, 150, 90, 40 });
              g.reduceClipRegion (list);
          },
          false },
        { "scattered areas across its cells",
          [] (juce::Graphics& g) {
              juce::RectangleList<int> list;
              list.add ({ 31, 0, 3, 200 });
              list.add ({ 64, 95, 70, 11 });
              list.add ({ 250, 33, 1, 1 });
              list.add ({ 0, 199, 300, 1 });
              g.reduceClipRegion (list);
          },
          false },
        { "a rectangle, filling a shape", [] (juce::Graphics& g) { g.reduceClipRegion (100, 40, 150, 100); }, true },
        { "past the edge", [] (juce::Graphics& g) { g.reduceClipRegion (250, 150, 100, 100); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image whole (juce::Image::ARGB, w, h, true), part (juce::Image::ARGB, w, h, true);
        // The fixed seed makes a failing case repeatable.
        juce::Random noise (3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = juce::Colour ((juce::uint32) noise.nextInt()).withAlpha ((juce::uint8) 0xff);
                whole.setPixelAt (x, y, p);
                part.setPixelAt (x, y, p);
            }
        {
            // The reference: the whole image, clipped by juce itself.
            juce::Image shade (juce::Image::ARGB, w, h, true);
            {
                juce::Graphics s (shade);
                s.setGradientFill (gradient);
                s.fillAll();
            }
            juce::Graphics g (whole);
            c.clip (g);
            if (c.shape)
                g.reduceClipRegion (blob);
            g.drawImageAt (shade, 0, 0);
        }
        {
            // A new object per case, so no case can lean on what an earlier clip left in it.
            GradientImage shade;
            juce::Graphics g (part);
            c.clip (g);
            if (c.shape)
                shade.fillPath (g, blob, gradient, w, h);
            else
                shade.fill (g, gradient, w, h);
        }
        // One count for all 60,000 pixels keeps a mismatch to a single failure message.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += whole.getPixelAt (x, y) != part.getPixelAt (x, y);
        EXPECT_EQ (differing, 0);
    }
}
