#include "ImpulseFiles.h"
#include "TestHelpers.h"
#include "effects/time/HallmothProcessor.h"
#include "effects/time/HallmothUI.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "online/OnlineTestHelpers.h"
#include "online/StandInServer.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace hallmoth_processor_test
{
using testing_helpers::StandInServer;

// Goes through the same factory as the product and then narrows the type. A null result means that
// the factory made nothing or another kind of plug-in.
std::unique_ptr<HallmothProcessor> makeHallmoth()
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (HallmothProcessor::hallmothType));
    return std::unique_ptr<HallmothProcessor> (dynamic_cast<HallmothProcessor*> (made.release()));
}

/** Runs blocks of the generator (channel, index -> sample) through the whole block path. */
juce::AudioBuffer<float> runBlocks (InternalPlugin& p, int blocks, int blockSize, const std::function<float (int, juce::int64)>& input)
{
    // The index given to the generator starts at 0 on each call, while the processor keeps its
    // state between calls. A test that wants a continuous signal over two calls must add the
    // earlier length itself.
    juce::AudioBuffer<float> all (2, blocks * blockSize);
    juce::AudioBuffer<float> b (2, blockSize);
    juce::MidiBuffer midi;
    for (int k = 0; k < blocks; ++k)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                b.setSample (c, i, input (c, (juce::int64) k * blockSize + i));
        // The block is processed in place, so b holds the output from here until the next round
        // refills it.
        p.processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, k * blockSize, b, c, 0, blockSize);
    }
    return all;
}

// Returns -1 when no sample exceeds the threshold, so a missing signal cannot be mistaken for one
// at index 0.
int firstAbove (const juce::AudioBuffer<float>& b, int channel, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > threshold)
            return i;
    return -1;
}

float sine (int, juce::int64 i) { return 0.25f * std::sin ((float) i * 0.05f); }

TEST (HallmothProcessor, BuildsItsEightParametersAndReportsNoLatency)
{
    auto hallmoth = makeHallmoth();
    ASSERT_NE (hallmoth, nullptr);
    EXPECT_EQ (hallmoth->getName(), "Hallmoth");
    juce::PluginDescription description;
    hallmoth->fillInPluginDescription (description);
    EXPECT_EQ (description.uniqueId, 39);
    ASSERT_EQ (hallmoth->getNumParams(), 8);

    const char* shown[] = { "Mix", "Push", "PreDelay", "Hi", "Mid Hi", "Mid", "Lo", "Out" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (hallmoth->getMidiParam (i)->name, shown[i]) << i;
    // The same value object, not just an equal value: the Out parameter and the output node's
    // volume are one control, so a change to either is seen by both.
    EXPECT_EQ (hallmoth->getMidiParam (7)->getValueObject(), hallmoth->outNode.volume.getValueObject());
    // The Hi parameter shares its value with parameter 4 of the inner equaliser in the same way.
    EXPECT_EQ (hallmoth->getMidiParam (3)->getValueObject(), hallmoth->equaliser.getMidiParam (4)->getValueObject());
    EXPECT_NEAR (hallmoth->getMidiParam (0)->getDefaultValue(), 0.85f, 1e-6f);
    EXPECT_FALSE (hallmoth->loadDefaultPreset);
    EXPECT_FALSE (hallmoth->equaliser.loadDefaultPreset);

    hallmoth->prepareToPlay (48000.0, 512);
    // Latency stays at 0 even though the pre-delay can reach 200 ms, because that delay is part of
    // the effect and not something for the host to compensate.
    EXPECT_EQ (hallmoth->getLatencySamples(), 0);
    // 200 ms and a block fit in the line, and at least half a second.
    EXPECT_GE (hallmoth->getPreDelayLength(), 24000);
    hallmoth->prepareToPlay (192000.0, 4096);
    // 200 ms at 192 kHz are 38400 samples, and the largest block comes on top. At 48 kHz the same
    // sum is only 9600 plus 512, so there the half second of 24000 is the larger demand.
    EXPECT_GE (hallmoth->getPreDelayLength(), 38400 + 4096);
}

TEST (HallmothProcessor, PreDelayCountsWholeSamplesAtTheOwnRate)
{
    struct Case
    {
        double rate;
        float ms;
        int samples;
    };
    // A fraction of a sample rounds up: 0.5 ms at 44100 Hz is 22.05 samples and becomes 23. Whole
    // results stay as they are, 200 ms at 48 kHz being 9600, and zero stays zero.
    for (const auto& c : { Case { 48000.0, 200.0f, 9600 }, Case { 44100.0, 0.5f, 23 }, Case { 48000.0, 0.0f, 0 } })
    {
        auto hallmoth = makeHallmoth();
        hallmoth->prepareToPlay (c.rate, 256);
        hallmoth->getMidiParam (2)->setParamValue (c.ms);
        EXPECT_EQ (hallmoth->getPreDelaySamples(), c.samples) << c.ms;
    }

    // Heard: the wet signal of an impulse comes 9600 samples late.
    auto hallmoth = makeHallmoth();
    hallmoth->prepareToPlay (48000.0, 256);
    hallmoth->getMidiParam (0)->setParamValue (100.0f);
    hallmoth->getMidiParam (2)->setParamValue (200.0f);
    // Silence first, so the mix and the pre-delay can settle at their new values before the
    // impulse is sent.
    runBlocks (*hallmoth, 200, 256, [] (int, juce::int64) { return 0.0f; });
    const auto out = runBlocks (*hallmoth, 60, 256, [] (int, juce::int64 i) { return i == 0 ? 1.0f : 0.0f; });
    // The impulse enters at index 0 of this call, so the index found is the delay itself. 9600
    // falls in the middle of block 37, which shows that the delay does not snap to block borders.
    EXPECT_EQ (firstAbove (out, 0, 1e-3f), 9600);
}

TEST (HallmothProcessor, MixZeroPassesTheInputTimesOut)
{
    auto hallmoth = makeHallmoth();
    hallmoth->prepareToPlay (48000.0, 256);
    hallmoth->getMidiParam (0)->setParamValue (0.0f);
    hallmoth->getMidiParam (7)->setParamValue (-6.0f);
    // The first 100 blocks let mix and volume settle. The next call adds their 25600 samples to
    // the index, so the sine continues without a jump.
    runBlocks (*hallmoth, 100, 256, sine);
    const auto out = runBlocks (*hallmoth, 4, 256, [] (int c, juce::int64 i) { return sine (c, i + 100 * 256); });
    const float gain = juce::Decibels::decibelsToGain (-6.0f);
    // The expected gain is about 0.501 for -6 dB. The stride of 37 visits different phases of the
    // sine, whose period is about 126 samples.
    for (int i = 0; i < out.getNumSamples(); i += 37)
        ASSERT_NEAR (out.getSample (0, i), sine (0, i + 100 * 256) * gain, 1e-3f) << i;
}

TEST (HallmothProcessor, AnInvalidSampleSilencesOneBlockAndAnOverloadRaisesTheFlag)
{
    auto hallmoth = makeHallmoth();
    hallmoth->prepareToPlay (48000.0, 256);
    // With the mix at 0 the dry signal is what is heard, so the levels below do not depend on a
    // loaded room.
    hallmoth->getMidiParam (0)->setParamValue (0.0f);
    runBlocks (*hallmoth, 40, 256, sine);

    // One NaN in the right channel at sample 17 must silence both channels for that whole block.
    // The second block holds plain 0.25 and must be heard again, so nothing of the NaN may remain
    // in the processing state.
    const auto bad = runBlocks (*hallmoth, 2, 256, [] (int c, juce::int64 i) {
        return c == 1 && i == 17 ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
    });
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (bad.getMagnitude (c, 0, 256), 0.0f) << c;
        EXPECT_GT (bad.getMagnitude (c, 256, 256), 0.1f) << c;
    }

    EXPECT_FALSE (hallmoth->feedbackDetected.load());
    runBlocks (*hallmoth, 4, 256, [] (int, juce::int64) { return 3.0f; });
    EXPECT_TRUE (hallmoth->feedbackDetected.load());
    // The input is quiet again, yet the output stays silent: the flag holds until something clears
    // it, unlike the single silent block after an invalid sample. The second block is measured,
    // once the silence is fully in place.
    const auto silenced = runBlocks (*hallmoth, 2, 256, sine);
    EXPECT_EQ (silenced.getMagnitude (0, 256, 256), 0.0f);
}

TEST (HallmothProcessor, ScenesStepTheMixAndKeepTheBaseEntries)
{
    auto hallmoth = makeHallmoth();
    juce::ValueTree scene ("scene");
    // The scene already holds entries of its own, and saving must add to them instead of replacing
    // the tree.
    scene.setProperty ("keep", 1, nullptr);
    scene.appendChild (juce::ValueTree ("session"), nullptr);
    hallmoth->saveScene (scene);
    EXPECT_TRUE (scene.getChildWithName ("session").isValid());
    EXPECT_TRUE (scene.getChildWithName (hallmoth->equaliser.getPlugID()).isValid());
    // No room has been loaded, so no file entry may be written.
    EXPECT_FALSE (scene.hasProperty ("convFile"));

    hallmoth->loadScene (scene);
    // The mix moves in whole steps after a scene is loaded, with the fraction cut off, so 42.7
    // becomes 42.
    hallmoth->getMidiParam (0)->setParamValue (42.7f);
    EXPECT_EQ (hallmoth->getMidiParam (0)->getValueObject()->value.load(), 42.0f);
}

TEST (HallmothProcessor, OnlyTheAssetOrAChosenFileIsUploadedQueued)
{
    StandInServer server;
    server.answerJson ("clip/upload_audio/", "{\"id\": 77, \"download_link\": \"x\"}");
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-ir/Chosen.wav");
    ASSERT_TRUE (impulse_files::writeSpike (chosen));

    auto hallmoth = makeHallmoth();
    hallmoth->uploadAssets (true);   // no room loaded: nothing
    // Loads the room directly into the tester, past loadUserImpulse, so it does not count as
    // chosen by the user.
    hallmoth->impulseTester.loadImpulseFromFile (chosen);
    hallmoth->uploadAssets (true);   // a room from elsewhere, neither asset nor chosen: nothing
    // Uploads are queued, so a wrong one could arrive late. The wait gives it time to show before
    // the list is checked.
    testing_helpers::runMessageLoopFor (300);
    EXPECT_TRUE (server.requestsTo ("clip/upload_audio/").empty());

    // The same file as before, but now loaded as the user's choice, which alone makes the
    // difference.
    hallmoth->loadUserImpulse (chosen);
    hallmoth->uploadAssets (true);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return server.requestsTo ("clip/upload_audio/").size() == 1; }));
    EXPECT_EQ (server.requestsTo ("clip/upload_audio/")[0].field ("pack"), "Hallmoth");
    // A wait of its own, because the id comes from the server's answer and is stored only after
    // the request has been counted.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return hallmoth->getAssetId() == 77; }));
}

//==============================================================================
TEST (HallmothUI, LaysOutItsPanelsAndMeter)
{
    StyleSheet::installIfMissing();
    auto hallmoth = makeHallmoth();
    std::unique_ptr<juce::Component> made (hallmoth->createNativeUI());
    auto* ui = dynamic_cast<HallmothUI*> (made.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 920, 460));
    EXPECT_FALSE (ui->knobPanel.isVisible());
    EXPECT_FALSE (ui->browser.isVisible());

    // Set without notification, so no click handler runs and the layout must be asked for by hand.
    // resized reads both toggles to decide which panels to show.
    ui->controlsToggle.setToggleState (true, juce::dontSendNotification);
    ui->browserToggle.setToggleState (true, juce::dontSendNotification);
    ui->resized();
    EXPECT_EQ (ui->knobPanel.getBounds(), juce::Rectangle<int> (4, 33, 115, 423));
    EXPECT_EQ (ui->outputMeter.getBounds(), juce::Rectangle<int> (123, 306, 25, 149));
    EXPECT_EQ (ui->browser.getBounds(), juce::Rectangle<int> (644, 28, 276, 428));
    const auto& knobs = ui->knobPanel.sliders;
    ASSERT_EQ (knobs.size(), 8);
    // Each large knob is 65 pixels high with a gap of 4, so the rows start at 0, 69 and 138.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (knobs[i]->getBounds(), juce::Rectangle<int> (4, i * 69, 107, 65)) << i;
    // 207 is three rows of 69, so the small knobs begin just below the large ones and follow each
    // other every 52 pixels without a gap.
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ (knobs[i]->getBounds(), juce::Rectangle<int> (31, 207 + (i - 3) * 52, 52, 52)) << i;
    EXPECT_FALSE (ui->imageButton.isVisible());
    EXPECT_EQ (ui->equaliserEditor, nullptr);
}

// The curator tools appear only for a curator account with the debug view on; the curve graph
// shows the reverb's own compressor.
TEST (HallmothUI, CuratorToolsFollowAccountAndDebugView)
{
    StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
    struct Restore
    {
        // The shared data outlives this test, so the destructor puts back what the cases change,
        // even when an ASSERT leaves early. It is declared after the shared pointer and therefore
        // runs while the data still exists.
        MySharedData& data;
        ~Restore()
        {
            data.userData.removeProperty ("email", nullptr);
            data.debugMode = false;
        }
    } restore { *shared };

    struct Case
    {
        const char* email;
        bool debug, toolsShown;
    };
    // The account decides whether the tools are built, without regard to upper or lower case, and
    // the debug view decides whether they are shown. The second case therefore has tools that
    // exist but stay hidden.
    for (const auto& c : { Case { nullptr, true, false }, Case { "CURATOR@tarnwick.com", false, false },
                           Case { "curator@tarnwick.com", true, true } })
    {
        SCOPED_TRACE (juce::String (c.email == nullptr ? "signed out" : c.email) + (c.debug ? " debug" : ""));
        if (c.email != nullptr)
            shared->userData.setProperty ("email", c.email, nullptr);
        else
            shared->userData.removeProperty ("email", nullptr);
        // Account and debug view are set before the editor is built, since its state is checked
        // straight after construction.
        shared->debugMode = c.debug;

        auto hallmoth = makeHallmoth();
        HallmothUI ui (*hallmoth);
        // Both addresses in the table belong to a curator, so a present address is enough to tell
        // the cases apart.
        const bool curator = c.email != nullptr;
        ASSERT_EQ (ui.curveGraph != nullptr, curator);
        EXPECT_EQ (ui.equaliserEditor != nullptr, curator);
        EXPECT_EQ (ui.imageButton.isVisible(), c.toolsShown);
        if (! curator)
            continue;
        // The cast brings both sides to the same base type, so the comparison is about one object
        // and not a copy of the compressor.
        EXPECT_EQ ((InternalPlugin*) ui.curveGraph->compressor, hallmoth->compressor.get());
        EXPECT_EQ (ui.curveGraph->getParentComponent(), &ui);
        EXPECT_EQ (ui.curveGraph->isVisible(), c.toolsShown);
        EXPECT_EQ (ui.curveGraph->getBounds(), juce::Rectangle<int> (100, 360, 100, 100));
        if (c.toolsShown)
        {
            // The graph paints the live curve off screen without fault.
            const auto shot = ui.curveGraph->createComponentSnapshot (ui.curveGraph->getLocalBounds());
            EXPECT_EQ (shot.getWidth(), 100);
        }
    }
}

TEST (HallmothUI, ChosenFilesAndPictures)
{
    StyleSheet::installIfMissing();
    StandInServer server;
    auto hallmoth = makeHallmoth();
    HallmothUI ui (*hallmoth);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-ir");

    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("x");
    // A file that is not audio is ignored, so the path stays empty.
    ui.irChosen (text);
    EXPECT_TRUE (hallmoth->impulseTester.currentImpulsePath.isEmpty());

    // The extension is in capitals on purpose, as it must be accepted in either case.
    const auto hall = folder.getChildFile ("Hall.WAV");
    ASSERT_TRUE (impulse_files::writeSpike (hall));
    ui.irChosen (hall);
    EXPECT_EQ (hallmoth->impulseTester.currentImpulsePath, hall.getFullPathName());
    auto meta = hallmoth->getCurrentMetadata();
    EXPECT_EQ (meta["name"].toString(), "Hall");
    EXPECT_EQ (meta["preset_name"].toString(), "Hall");
    EXPECT_EQ (meta["product_name"].toString(), "Hallmoth");
    // The version is stored as a float, and 9.07 as a float widened to double differs slightly
    // from the double 9.07, hence the cast on the expected side.
    EXPECT_EQ ((double) meta["product_version"], (double) 9.07f);

    // A room without a picture of its own: the media folder's by preset name, spaces removed.
    const auto pictures = mediaDirectory.getChildFile ("30/Hallmoth");
    juce::Image png (juce::Image::RGB, 8, 8, true);
    pictures.createDirectory();
    {
        juce::FileOutputStream out (pictures.getChildFile ("BigChurch.png"));
        juce::PNGImageFormat().writeImageToStream (png, out);
    }
    // A ValueTree copy refers to the same data, so these edits reach the metadata that the
    // processor uses.
    meta.setProperty ("preset_name", "Big Church", nullptr);
    meta.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);
    server.answerJson ("clip/get_audio_info/", "{\"download_link\": \"x\"}");
    ui.refreshUI();
    // The editor's refresh and its browser's may both ask; one answer is enough.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! server.requestsTo ("clip/get_audio_info/").empty(); }, 15000));
    // The picture is recognised by its width of 8 pixels, which no other picture in this test has.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ui.spaceImage.image.getWidth() == 8; }, 15000));
    EXPECT_EQ (ui.spaceImage.image.getWidth(), 8);

    // A 25 MB picture is shown but stays on the machine.
    meta.setProperty ("id", 9, nullptr);
    const auto big = folder.getChildFile ("big.png");
    {
        juce::FileOutputStream out (big);
        // A FileOutputStream opens an existing file at its end, so the position is reset and the
        // old content cut off before writing.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 16, 16, true), out);
        // PNG data carries its own end mark, so the zero bytes after it make the file large while
        // the picture still decodes.
        juce::MemoryBlock pad (25 * 1024 * 1024, true);
        out.write (pad.getData(), pad.getSize());
    }
    ui.pictureChosen (big);
    EXPECT_EQ (ui.spaceImage.imageURL, big.getFullPathName());
    // The small picture goes out after the large one, so its arrival also shows that the upload
    // path works and that the large one was held back by its size.
    ui.pictureChosen (pictures.getChildFile ("BigChurch.png"));
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return server.requestsTo ("clip/set_audio_thumbnail/").size() == 1; }, 15000));
    // Leaves time for a second, unwanted upload to arrive before the count is taken.
    testing_helpers::runMessageLoopFor (200);
    const auto sent = server.requestsTo ("clip/set_audio_thumbnail/");
    ASSERT_EQ (sent.size(), 1u);
    // The id sent is the 5 of the asset entry and not the 9 set on the metadata itself.
    EXPECT_EQ (sent[0].field ("id"), "5");
    EXPECT_EQ (sent[0].partType ("thumb_file"), "image/png");
    big.deleteFile();
}

TEST (HallmothUI, TheAlertTakesClicksOnlyWhileItShows)
{
    StyleSheet::installIfMissing();
    auto hallmoth = makeHallmoth();
    HallmothUI ui (*hallmoth);
    // getComponentAt finds nothing in a hidden component, so the editor must be visible for the
    // check below.
    ui.setVisible (true);
    EXPECT_FALSE (ui.alert.hitTest (10, 10));
    // The point lies within the alert's area, yet the toggle beneath it is found, because the idle
    // alert lets clicks through.
    EXPECT_EQ (ui.getComponentAt (10, 10), &ui.controlsToggle);

    hallmoth->feedbackDetected = true;
    // Hidden by hand first, so the alert can only become visible through the timer callback, which
    // is called directly instead of being waited for.
    ui.alert.setVisible (false);
    ui.alert.timerCallback();
    EXPECT_TRUE (ui.alert.isVisible());
    EXPECT_TRUE (ui.alert.hitTest (10, 10));
    // A click on the alert must clear the processor's flag as well as hide the alert. With the
    // flag still set the sound would stay silent and the next timer call would show the alert
    // again.
    ui.alert.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          &ui.alert, &ui.alert, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE (hallmoth->feedbackDetected.load());
    EXPECT_FALSE (ui.alert.isVisible());
}
}   // namespace hallmoth_processor_test
