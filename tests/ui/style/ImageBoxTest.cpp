#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "online/StandInServer.h"
#include "ui/style/ImageBox.h"
#include "ui/style/StyleSheet.h"
#include "StyleTestHelpers.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using testing_helpers::StandInServer;

namespace image_box_test
{
/** 600 x 600: bands green, red and blue from the top, with a black stripe down the left sixth. */
juce::Image bandedPicture()
{
    juce::Image image (juce::Image::ARGB, 600, 600, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::lime);
    g.fillRect (0, 0, 600, 200);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 200, 600, 200);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 400, 600, 200);
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, 100, 600);
    return image;
}

juce::MemoryBlock png (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Which of red, green and blue dominates a pixel; 'k' when it is dark. */
char dominant (juce::Colour c)
{
    // Dark comes first: black has equal channels and would otherwise fall through to 'b'.
    if (c.getBrightness() < 0.35f)
        return 'k';
    if (c.getRed() > c.getGreen() && c.getRed() > c.getBlue())
        return 'r';
    return c.getGreen() > c.getBlue() ? 'g' : 'b';
}

struct ImageBoxRig : ::testing::Test
{
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        box.setSize (300, 100);
    }
    ImageBox box;
};

TEST_F (ImageBoxRig, OneAddressDownloadsOnceAndShowsThePicture)
{
    StandInServer server;
    server.answer ("media/pic.png", 200, png (bandedPicture()));
    const auto address = server.address ("media/pic.png");

    box.setImageURL (address);
    box.setImageURL (address);
    // Nothing has run the message loop since the calls, so the download cannot have been shown
    // yet.
    EXPECT_FALSE (box.image.isValid());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return box.image.isValid(); }, 10000));
    EXPECT_EQ (box.image.getWidth(), 600);
    EXPECT_EQ (server.requestsTo ("media/pic.png").size(), 1u);
    EXPECT_EQ (box.client.responses.size(), 0) << "a shown download is taken out of the client";
    EXPECT_TRUE (downloadDirectory.getChildFile ("media/pic.png").existsAsFile());
}

TEST_F (ImageBoxRig, ACachedPictureShowsAtOnceAndOnlyAbsolutePathsAreRead)
{
    StandInServer server;
    const auto address = server.address ("media/cached.png");
    // The file is put where the box will look for this address; the server has no answer set for
    // it.
    const auto cached = getLocalFileForDownload (juce::URL (address));
    ASSERT_TRUE (cached.getParentDirectory().createDirectory());
    // Both temporary blocks live to the end of the full expression, so the data pointer stays
    // valid during the write.
    ASSERT_TRUE (cached.replaceWithData (png (bandedPicture()).getData(), png (bandedPicture()).getSize()));

    box.setImageURL (address);
    EXPECT_TRUE (box.image.isValid());
    EXPECT_TRUE (box.scaledImage.isValid());
    testing_helpers::runMessageLoopFor (100);
    EXPECT_TRUE (server.requestsTo ("media/cached.png").empty());

    // A bare name is stored, loads nothing and leaves the picture, even one that looks like a host name.
    for (auto* relative : { "cached.png", "media/cached.png", "www.example.com" })
    {
        box.setImageURL (relative);
        EXPECT_EQ (box.imageURL, relative);
        EXPECT_EQ (box.image.getWidth(), 600) << relative;
    }
    EXPECT_FALSE (box.client.isDownloading());

    // An absolute path is read only as a picture.
    const auto text = cached.getSiblingFile ("notes.txt");
    text.replaceWithText ("not a picture");
    box.setImageURL (text.getFullPathName());
    // The picture shown before is dropped here, unlike after a relative name.
    EXPECT_FALSE (box.image.isValid());
    box.setImageURL (cached.getFullPathName());
    EXPECT_TRUE (box.image.isValid());

    box.setImageURL ({});
    EXPECT_FALSE (box.image.isValid());
    EXPECT_FALSE (box.scaledImage.isValid());
}

TEST_F (ImageBoxRig, ANonPictureDownloadChangesNothing)
{
    StandInServer server;
    server.answer ("media/data.txt", 200, juce::MemoryBlock ("text", 4));
    box.setImageURL (server.address ("media/data.txt"));
    // Set after the call, so the check below sees whether the answer, not the call, replaces the
    // picture.
    box.image = bandedPicture();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return box.client.responses.size() == 1 && ! box.client.isDownloading(); }, 10000));
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (box.image.getWidth(), 600);
    EXPECT_EQ (box.client.responses.size(), 1) << "the answer stays stored";
}

TEST_F (ImageBoxRig, TilesCoverAndTheOutlineNeedsEightPixels)
{
    box.image = bandedPicture();
    // resized() refits the picture put in by hand: 600 x 600 into 300 x 100 is limited by the
    // height, giving 100 x 100.
    box.resized();
    ASSERT_EQ (box.scaledImage.getBounds(), juce::Rectangle<int> (100, 100));

    struct Probe
    {
        int x, y;
        char expected;
    };
    struct Case
    {
        int mode;
        std::vector<Probe> probes;
    };
    // At a sixth of its size each copy has a stripe about 17 px wide and bands about 33 px high,
    // so y = 15, 50 and 85 fall in green, red and blue. With cover, y = 2 is source row (100 + 2)
    // * 2 = 204 and y = 97 is row 394, both inside red's 200 to 399.
    const Case cases[] = {
        // Three side-by-side copies of 100 x 100: the stripe, then the bands, in each.
        { ImageBox::tiles, { { 5, 50, 'k' }, { 105, 50, 'k' }, { 205, 50, 'k' }, { 50, 15, 'g' }, { 150, 50, 'r' }, { 250, 85, 'b' } } },
        // Scaled by 0.5 to 300 x 300, 100 px cut at the top and the bottom: the red band only.
        { ImageBox::cover, { { 25, 50, 'k' }, { 100, 2, 'r' }, { 150, 50, 'r' }, { 250, 97, 'r' } } },
    };
    for (const auto& c : cases)
    {
        box.drawMode = c.mode;
        const auto shot = style_testing::snapshot (box);
        for (const auto& p : c.probes)
            EXPECT_EQ (dominant (shot.getPixelAt (p.x, p.y)), p.expected) << "mode " << c.mode << " at " << p.x << "," << p.y;
    }

    struct Outline
    {
        int w;
        bool drawn;
    };
    for (const auto& o : { Outline { 7, false }, Outline { 8, true } })
    {
        ImageBox narrow;
        // The same empty box is drawn before and after the flag is set, so the outline is the only
        // thing that can change the pixels.
        narrow.setSize (o.w, 50);
        const auto plain = style_testing::snapshot (narrow);
        narrow.showOutline = true;
        EXPECT_EQ (! style_testing::samePixels (plain, style_testing::snapshot (narrow)), o.drawn) << o.w;
    }
}
}   // namespace image_box_test
