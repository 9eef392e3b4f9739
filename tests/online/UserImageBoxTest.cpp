/*
 * Drives the profile picture box: a chosen file is cropped, scaled, stored and uploaded, a picture
 * is downloaded and kept locally, and clicks and painting depend on whose box it is. Where
 * requests matter, a StandInServer records them and plays back set answers. Answers are set and
 * the user is signed in before the box is built, because a new box takes its user id from the
 * shared state. Uploads are checked right after the call, while downloads need the message loop to
 * run first.
 */
#include "AccountTestHelpers.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "online/UserImageBox.h"
#include "ui/style/ControlTestHelpers.h"

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace user_image_box_test
{
class ImageBoxTest : public testing_helpers::AccountTest
{
protected:
    // In the test's own home: tests run side by side.
    juce::File chosen = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chosen picture.png");
};

// Encodes a cleared picture of the given size as PNG, so the server can hand out a real image that
// a test recognises by its width.
juce::MemoryBlock pngBytes (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

TEST_F (ImageBoxTest, AChosenPictureIsCroppedScaledKeptAsJpegAndUploaded)
{
    StandInServer server;
    server.answerJson ("registration/upload_profile_image/", R"({"result":"ok"})");
    signIn (5, "me@example.com");
    UserImageBox box;
    EXPECT_EQ (box.getUserId(), 5);

    // A 300 x 200 picture gives a 200 x 200 crop and a scale of 80 / 200 = 0.4, so the colour edge
    // at x 100 of the crop lands at x 40 of the stored picture.
    box.uploadImageFile (testing_helpers::writePicture (chosen, 300, 200));

    const auto kept = settingsDir.getChildFile ("Profile Image.jpeg");
    EXPECT_EQ (box.localFile, kept);
    ASSERT_TRUE (kept.existsAsFile());
    juce::FileInputStream in (kept);
    EXPECT_TRUE (juce::JPEGImageFormat().canUnderstand (in));
    const auto stored = juce::ImageFileFormat::loadFrom (kept);
    ASSERT_EQ (stored.getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (box.picture.getBounds(), stored.getBounds());
    // The centre square (50, 0, 200, 200): red up to x 100 of 200, blue after. A square taken
    // from the left edge would still be red at 65 %.
    EXPECT_GT (stored.getPixelAt (20, 40).getRed(), 200);
    // Stored x 52 is crop x 130, 12 stored pixels past the edge. JPEG is lossy and smears colours
    // near an edge, hence limits rather than exact values.
    EXPECT_GT (stored.getPixelAt (52, 40).getBlue(), 200);
    EXPECT_LT (stored.getPixelAt (52, 40).getRed(), 60);

    const auto uploads = server.requestsTo ("registration/upload_profile_image/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("user_email"), "me@example.com");
    EXPECT_EQ (uploads[0].partType ("profile_image"), "image/jpeg");
    deliverNotices();
    EXPECT_TRUE (shown.contains ("Profile Updated"));

    // Another extension changes nothing.
    const auto before = kept.getLastModificationTime();
    box.uploadImageFile (chosen.withFileExtension ("txt"));
    EXPECT_EQ (kept.getLastModificationTime(), before);
    EXPECT_EQ (server.requestsTo ("registration/upload_profile_image/").size(), 1u);
    chosen.deleteFile();
}

TEST_F (ImageBoxTest, TheUploadsThreeOutcomesAreShownAndReported)
{
    struct Case
    {
        const char* answer;
        const char* message;
        // Null means that no error report may be sent; otherwise this is the exact text of the
        // report's message field.
        const char* report;
    };
    const Case cases[] = {
        { "", "connection error", "connection error trying to upload preset" },
        { R"({"result":"ok"})", "Profile Updated", nullptr },
        { R"({"errorMessage":"Too big"})", "Too big", "connection error Too big" },
    };
    signIn (5);
    // Smaller than the stored size: the 30 x 30 centre is scaled up, so the width of 80 below also
    // covers enlarging.
    testing_helpers::writePicture (chosen, 40, 30);

    for (const auto& c : cases)
    {
        StandInServer server;
        server.answerJson ("registration/upload_profile_image/", c.answer);
        server.answerJson ("send_error_email/", "{}");
        shown.clear();
        UserImageBox box;
        box.uploadImageFile (chosen);
        deliverNotices();

        EXPECT_TRUE (shown.contains (c.message)) << c.answer << ": " << shown.joinIntoString ("|");
        const auto reports = server.requestsTo ("send_error_email/");
        if (c.report == nullptr)
        {
            EXPECT_TRUE (reports.empty()) << c.answer;
        }
        else
        {
            ASSERT_EQ (reports.size(), 1u) << c.answer;
            EXPECT_EQ (reports[0].field ("subject"), "ERROR");
            EXPECT_EQ (reports[0].field ("message"), c.report);
        }
        EXPECT_EQ (box.picture.getWidth(), 80) << "the new picture shows whatever the answer";
    }
    chosen.deleteFile();
}

TEST_F (ImageBoxTest, OnlyTheOwnBoxTakesClicks)
{
    signIn (5);
    UserImageBox box;
    box.setSize (80, 80);
    box.setUserId (9);
    box.mouseDown (control_testing::mouseEvent (box, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    // A null chooser shows that the click on another user's box opened nothing.
    EXPECT_EQ (box.getChooser(), nullptr);

    emptyUserData();
    // Nobody is signed in and the box shows nobody, so comparing the two ids would not be enough
    // if a missing id reads as -1; the click has to be refused all the same.
    box.setUserId (-1);
    box.mouseDown (control_testing::mouseEvent (box, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_EQ (box.getChooser(), nullptr);
}

TEST_F (ImageBoxTest, AFailedPictureDownloadIsFetchedAgain)
{
    StandInServer server;
    const auto address = server.address ("pics/face.png");
    server.answerJson ("registration/get_user_info/", "{\"profile_image\": \"" + address + "\"}");
    server.answer ("pics/face.png", 500, juce::MemoryBlock());
    signIn (5);
    const auto local = getLocalFileForDownload (juce::URL (address));
    // A copy left from an earlier run would be shown without any request and hide the failure.
    local.deleteFile();

    UserImageBox box;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("pics/face.png").size() == 1; }, testing_helpers::networkWaitMs));
    // The 200 wide dark grey picture is the placeholder; the real picture is 30 wide, so the width
    // tells the two apart.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.picture.getWidth() == 200; }, testing_helpers::networkWaitMs));
    testing_helpers::runMessageLoopFor (300);   // time for a local copy, which must not be kept
    EXPECT_FALSE (local.exists());
    EXPECT_EQ (box.picture.getWidth(), 200);
    EXPECT_EQ (box.picture.getPixelAt (5, 5), juce::Colours::darkgrey);

    server.answer ("pics/face.png", 200, pngBytes (30, 20));
    // Moving to nobody and back to user 5 makes the box load again. The total of 2 requests is the
    // failed one plus this one.
    box.setUserId (-1);
    box.setUserId (5);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.picture.getWidth() == 30; }, testing_helpers::networkWaitMs));
    EXPECT_EQ (server.requestsTo ("pics/face.png").size(), 2u);
    EXPECT_TRUE (local.existsAsFile());

    // Once there, the picture is read from the local copy, not fetched again.
    UserImageBox second;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.picture.getWidth() == 30; }, testing_helpers::networkWaitMs));
    testing_helpers::runMessageLoopFor (200);
    EXPECT_EQ (server.requestsTo ("pics/face.png").size(), 2u);
    local.deleteFile();
}

TEST_F (ImageBoxTest, NobodyShowsThePlaceholderAndSmallBoxesHaveNoOutline)
{
    UserImageBox box;
    EXPECT_EQ (box.getUserId(), -1);
    box.setSize (60, 60);
    const auto painted = testing_helpers::paintOf (box);
    EXPECT_EQ (painted.getPixelAt (2, 30), juce::Colours::darkgrey);
    bool iconDrawn = false;
    // Only the middle half in each direction is scanned, 15 to 44 of 60, so the outline cannot be
    // mistaken for the icon.
    for (int y = 15; y < 45; ++y)
        for (int x = 15; x < 45; ++x)
            iconDrawn = iconDrawn || painted.getPixelAt (x, y) != juce::Colours::darkgrey;
    EXPECT_TRUE (iconDrawn);
    EXPECT_NE (painted.getPixelAt (0, 30), juce::Colours::darkgrey) << "the outline";

    box.setSize (7, 30);
    const auto small = testing_helpers::paintOf (box);
    EXPECT_EQ (small.getPixelAt (0, 0), juce::Colours::darkgrey);
}
}   // namespace user_image_box_test
