/*
 * Drives the convolution effect from the outside: small impulse files are written, loaded into a
 * processor, and judged by sending a unit impulse through it. Responses are built on a loading
 * thread, so a test that measures sound first calls settle, which keeps blocks running until the
 * reported length fits. Request counts and the stored path can be checked straight after a call,
 * without settling. The scene tests share a fixture that empties the response folder around each
 * test and answers web requests from a local server.
 */
#include "ImpulseFiles.h"
#include "TestHelpers.h"
#include "effects/time/ConvolutionProcessor.h"
#include "effects/time/FIRImpulseFilterUI.h"
#include "framework/globals.h"
#include "online/OnlineTestHelpers.h"
#include "online/StandInServer.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace convolution_processor_test
{
using testing_helpers::StandInServer;

// Used both to prepare the processor and to size the test buffers, so an impulse response measured
// here shows its first 256 samples and no more.
constexpr int blockSize = 256;

juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-ir").getChildFile (name);
}

/** Runs silent blocks until the response now in use has a length that `wanted` accepts and its
    crossfade ended. */
bool settle (ConvolutionProcessor& tester, const std::function<bool (int)>& wanted)
{
    juce::AudioBuffer<float> b (2, blockSize);
    juce::MidiBuffer midi;
    // A response is built on the loading thread, which sanitized builds and a loaded machine
    // slow down many times: the bound is wall-clock time, far above any normal build.
    const auto end = juce::Time::getMillisecondCounter() + 30000u * (juce::uint32) testing_helpers::slowdown;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // Blocks are processed in place, so without this the previous output would come back as
        // input and the blocks would not be silent.
        b.clear();
        tester.processBlock_internal (b, midi);
        if (wanted (tester.getCurrentImpulseLength()))
        {
            // An engine of the same length may still be on its way from the loading thread:
            // give it time to arrive and to finish its crossfade.
            for (int k = 0; k < 40; ++k)
            {
                // These 40 blocks cover 10240 samples, and the sleeps add at least 80 ms of real
                // time for the loading thread.
                b.clear();
                tester.processBlock_internal (b, midi);
                juce::Thread::sleep (2);
            }
            return true;
        }
        juce::Thread::sleep (5);
    }
    return false;
}

// For responses whose trimmed length is known exactly, such as 1 for a single spike.
bool settle (ConvolutionProcessor& tester, int length)
{
    return settle (tester, [length] (int n) { return n == length; });
}

/** The response to a unit impulse on both channels, one block long. */
juce::AudioBuffer<float> impulseResponseOf (ConvolutionProcessor& tester)
{
    juce::AudioBuffer<float> b (2, blockSize);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    // What the response holds beyond this block stays in the convolver and would sound in the next
    // call, so repeated measurements are clean only for responses that fit in one block.
    tester.processBlock_internal (b, midi);
    return b;
}

// Largest absolute value from `from` to the end of the block; starting at 1 leaves out the direct
// spike at sample 0.
float peakAfter (const juce::AudioBuffer<float>& b, int channel, int from)
{
    return b.getMagnitude (channel, from, b.getNumSamples() - from);
}

TEST (ConvolutionProcessor, BuildsAsTheImpulseTesterAndPassesSignalBeforeAResponse)
{
    // The factory gives null for this type number, which is why the tests construct the processor
    // directly.
    EXPECT_EQ (InternalPlugin::CreatePluginInstance (ConvolutionProcessor::convolutionType), nullptr);

    ConvolutionProcessor tester;
    EXPECT_EQ (tester.getName(), "Impulse Tester");
    EXPECT_EQ (tester.pluginType, 36);
    EXPECT_FALSE (tester.loadDefaultPreset);
    ASSERT_EQ (tester.getNumParams(), 1);
    EXPECT_EQ (tester.getControlParameter (0)->id, "Mix");
    // Compares pointers: the knob's parameter and mixParam must share one value object, otherwise
    // moving one would not move the other.
    EXPECT_EQ (tester.getControlParameter (0)->getValueObject(), tester.mixParam.getValueObject());

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> b (2, 8);
    b.clear();
    b.setSample (0, 3, 0.5f);
    tester.processBlock_internal (b, midi);   // not prepared: untouched
    EXPECT_EQ (b.getSample (0, 3), 0.5f);

    tester.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (tester.getLatencySamples(), 0);
    // Prepared but with nothing loaded, the impulse must come out at full level, not at the 0.125
    // of a normalised response.
    const auto out = impulseResponseOf (tester);
    EXPECT_NEAR (out.getSample (0, 0), 1.0f, 1e-4f);
    EXPECT_NEAR (out.getSample (1, 0), 1.0f, 1e-4f);
}

TEST (ConvolutionProcessor, ResponsesAreMonoNormalisedAndCutToThreeSecondsAtTheOwnRate)
{
    const auto spike = scratchFile ("spike.wav");
    const auto pair = scratchFile ("pair.wav");
    const auto noise = scratchFile ("noise.wav");
    ASSERT_TRUE (impulse_files::writeSpike (spike));
    ASSERT_TRUE (impulse_files::writeStereoPair (pair, 100));
    ASSERT_TRUE (impulse_files::writeNoise (noise, 5.0));

    ConvolutionProcessor tester;
    tester.prepareToPlay (48000.0, blockSize);

    // A full-scale spike: a normalised single tap.
    tester.loadImpulseFromFile (spike);
    EXPECT_EQ (tester.currentImpulsePath, spike.getFullPathName());
    ASSERT_TRUE (settle (tester, 1));
    auto out = impulseResponseOf (tester);
    for (int c = 0; c < 2; ++c)
    {
        // Normalising scales by 0.125 over the root of the response's energy. One full-scale tap
        // has energy 1, so it comes out at 0.125.
        EXPECT_NEAR (out.getSample (c, 0), 0.125f, 1e-4f) << c;
        EXPECT_LT (peakAfter (out, c, 1), 1e-4f) << c;
    }

    // A stereo pair: its left channel serves both sides, so nothing comes 100 samples late.
    tester.loadImpulseFromFile (pair);
    // The spike already in use also has length 1, so the length matches at once; it is the extra
    // blocks inside settle that give the pair time to replace it.
    ASSERT_TRUE (settle (tester, 1));
    out = impulseResponseOf (tester);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_GT (out.getSample (c, 0), 0.1f) << c;
        EXPECT_LT (std::abs (out.getSample (c, 100)), 1e-4f) << c;
    }

    // 5 s of noise keeps three seconds at the instance's 48 kHz.
    tester.loadImpulseFromFile (noise);
    // 3 x 48000 = 144000 samples; the uncut five seconds would give 240000.
    EXPECT_TRUE (settle (tester, 144000));
}

TEST (ConvolutionProcessor, AChangeOfRateReloadsTheResponseAndTheSameRateDoesNot)
{
    const auto noise = scratchFile ("noise48.wav");
    ASSERT_TRUE (impulse_files::writeNoise (noise, 5.0, 48000.0));

    ConvolutionProcessor tester;
    tester.prepareToPlay (44100.0, blockSize);
    // The cut is counted in file samples at the instance's rate, before resampling: 3 x 44100 =
    // 132300, which become 132300 x 44100 / 48000 = 121550.6. The tolerance below absorbs the
    // rounding.
    tester.loadImpulseFromFile (noise);
    // 132300 samples of the file, resampled to 44.1 kHz.
    ASSERT_TRUE (settle (tester, [] (int n) { return std::abs (n - 121550) < 4; }));
    EXPECT_EQ (tester.getNumImpulseRequests(), 1);

    tester.prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (tester.getNumImpulseRequests(), 1);

    tester.prepareToPlay (48000.0, blockSize);
    // The request is counted as soon as prepareToPlay returns, whether or not the new response is
    // ready. The new length differs from the old 121550, so the settle below cannot be met by the
    // old response.
    EXPECT_EQ (tester.getNumImpulseRequests(), 2);
    EXPECT_EQ (tester.getLatencySamples(), 0);
    // Three seconds of the file, resampled to the new rate.
    EXPECT_TRUE (settle (tester, 144000));
}

TEST (ConvolutionProcessor, FailedLoadsAndResetKeepWhatPlays)
{
    const auto spike = scratchFile ("spike2.wav");
    ASSERT_TRUE (impulse_files::writeSpike (spike));
    ConvolutionProcessor tester;
    tester.prepareToPlay (48000.0, blockSize);
    tester.loadImpulseFromFile (spike);

    // An empty file, a folder and a missing file are refused during the call itself: neither the
    // path nor the request count moves, so the spike requested before them still arrives.
    for (const auto& bad : { juce::File(), spike.getParentDirectory(), scratchFile ("missing.wav") })
    {
        tester.loadImpulseFromFile (bad);
        EXPECT_EQ (tester.currentImpulsePath, spike.getFullPathName());
    }
    EXPECT_EQ (tester.getNumImpulseRequests(), 1);

    ASSERT_TRUE (settle (tester, 1));
    // Reset forgets the path but keeps the response, so the impulse still comes out at 0.125.
    tester.reset();
    EXPECT_TRUE (tester.currentImpulsePath.isEmpty());
    EXPECT_NEAR (impulseResponseOf (tester).getSample (0, 0), 0.125f, 1e-4f);

    juce::ValueTree scene ("scene");
    scene.setProperty ("file", "older.wav", nullptr);
    // The path is empty after the reset, and saving then must leave the scene's existing file
    // entry alone instead of blanking it.
    tester.saveScene (scene);
    EXPECT_EQ (scene["file"].toString(), "older.wav");
}

TEST (ConvolutionProcessor, EditorPlacesItsKnobButtonAndView)
{
    StyleSheet::installIfMissing();
    ConvolutionProcessor tester;
    // The editor is owned here and declared after the processor, so it is destroyed first.
    std::unique_ptr<juce::Component> made (tester.createNativeUI());
    auto* ui = dynamic_cast<FIRImpulseFilterUI*> (made.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getWidth(), 300);
    EXPECT_EQ (ui->getHeight(), 120);
    ASSERT_EQ (ui->sliders.size(), 1);
    EXPECT_EQ (ui->sliders[0]->getBounds(), juce::Rectangle<int> (10, 10, 20, 100));
    EXPECT_EQ (ui->loadButton.getBounds(), juce::Rectangle<int> (258, 2, 40, 40));
    EXPECT_EQ (ui->histogram->getBounds(), juce::Rectangle<int> (10, 48, 280, 70));
    EXPECT_TRUE (ui->histogram->isTimerRunning());

    // A view under 8 pixels draws nothing.
    for (int size : { 7, 40 })
    {
        // One size just below the limit and one well above it. The image starts transparent and
        // only its top row is scanned, so the view must paint up to its upper edge to count as
        // drawn.
        ui->histogram->setSize (size, size);
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        ui->histogram->paint (g);
        bool drawn = false;
        for (int x = 0; x < size; ++x)
            drawn = drawn || image.getPixelAt (x, 0).getAlpha() > 0;
        EXPECT_EQ (drawn, size >= 8) << size;
    }
}

//==============================================================================
// The scene: where a response is looked for and how a missing one is fetched.

class ConvolutionScene : public ::testing::Test
{
protected:
    // A response left by an earlier test would be found locally, and the server would then never
    // be asked.
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    // Empty names are left out of the scene, so a test can supply either of the two preset name
    // keys, both or neither.
    void load (const juce::String& file, const juce::String& presetName = {}, const juce::String& presetNameOld = {})
    {
        juce::ValueTree scene ("scene");
        scene.setProperty ("file", file, nullptr);
        if (presetName.isNotEmpty())
            scene.setProperty ("preset_name", presetName, nullptr);
        if (presetNameOld.isNotEmpty())
            scene.setProperty ("presetName", presetNameOld, nullptr);
        tester.loadScene (scene);
    }

    const juce::File folder = ConvolutionProcessor::getResponseFolder();
    // Declared before the processor so that it is running first and is destroyed last.
    StandInServer server;
    ConvolutionProcessor tester;
};

TEST_F (ConvolutionScene, LocalFilesLoadWithoutAskingAndPathsStayInPlace)
{
    ASSERT_TRUE (impulse_files::writeSpike (folder.getChildFile ("Tunnel.wav")));
    ASSERT_TRUE (impulse_files::writeSpike (folder.getChildFile ("Big_Tunnel.wav")));

    // With backslashes the drive letter is dropped and the path is absolute; with forward slashes
    // the same text counts as relative to the response folder.
    EXPECT_EQ (ConvolutionProcessor::resolveSceneFile ("C:\\Responses\\Hall.wav"), juce::File ("/Responses/Hall.wav"));
    EXPECT_EQ (ConvolutionProcessor::resolveSceneFile ("C:/Responses/Hall.wav"), folder.getChildFile ("C:/Responses/Hall.wav"));

    struct Case
    {
        juce::String file, presetName;
        juce::File loaded;
    };
    // An empty `loaded` means nothing may be loaded. The file name is tried before the preset
    // name, and a space in the preset name matches an underscore on disk.
    const Case cases[] = {
        { "C:\\Responses\\Hall.wav", "Hall", {} },   // absolute and missing: never fetched
        { "/etc/passwd", "Hall", {} },               // absolute but no audio file
        { "../x.wav", "Hall", {} },                  // would leave the folder
        { "Sub/../../x.wav", "Hall", {} },
        { "Tunnel.wav", "Other", folder.getChildFile ("Tunnel.wav") },
        { "Missing.wav", "Big Tunnel", folder.getChildFile ("Big_Tunnel.wav") },
    };
    for (const auto& c : cases)
    {
        // Otherwise the path from the previous case could pass for this one's result.
        tester.currentImpulsePath.clear();
        load (c.file, c.presetName);
        EXPECT_EQ (tester.currentImpulsePath, c.loaded == juce::File() ? juce::String() : c.loaded.getFullPathName()) << c.file;
    }
    // Lets any request that was wrongly queued reach the server before its log is read.
    testing_helpers::runMessageLoopFor (300);
    // Only the library's own start-up query for the pack list may reach the service.
    for (const auto& r : server.allRequests())
        EXPECT_EQ (r.path, "/presets/list_packs/");
}

TEST_F (ConvolutionScene, AMissingResponseIsAskedForOnceAndItsPreviewUsed)
{
    // With an empty user the request below carries no email field.
    testing_helpers::SignedInAs nobody ("");
    server.answerJson ("clip/get_audio_info/", "{\"preview_link\": \"" + server.address ("API/Media/1/Hallmoth/Big_Tunnel_p.wav") + "\"}");
    juce::MemoryBlock wavBytes;
    {
        const auto made = juce::File::createTempFile (".wav");
        ASSERT_TRUE (impulse_files::writeSpike (made));
        made.loadFileAsData (wavBytes);
        made.deleteFile();
    }
    server.answer ("API/Media/1/Hallmoth/Big_Tunnel_p.wav", 200, wavBytes);

    // The name comes through the older presetName key, and it is this name, not the scene's file,
    // that is asked for.
    load ("Tunnel.wav", {}, "Big Tunnel");
    EXPECT_TRUE (tester.currentImpulsePath.isEmpty());   // queued: nothing waits for the answer

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return tester.currentImpulsePath.isNotEmpty(); }, 8000));
    // The download is stored under the last part of its address, so the name differs from the one
    // asked for.
    EXPECT_EQ (juce::File (tester.currentImpulsePath), folder.getChildFile ("Big_Tunnel_p.wav"));

    const auto asked = server.requestsTo ("clip/get_audio_info/");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].fieldList(), "pack=Hallmoth&file=Big Tunnel");
}

TEST_F (ConvolutionScene, AnEmptyDownloadLinkEndsTheSearchAndASignedInUserIsNamed)
{
    testing_helpers::SignedInAs someone ("a@b.c");
    // A download link that is present but empty still takes precedence, so the preview beside it
    // must not be fetched.
    server.answerJson ("clip/get_audio_info/", "{\"download_link\": \"\", \"preview_link\": \"" + server.address ("API/x.wav") + "\"}");

    load ("Tunnel.wav", "Big Tunnel");
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return server.requestsTo ("clip/get_audio_info/").size() == 1; }));
    // The first request has arrived; this leaves time for a second one, which the next check rules
    // out.
    testing_helpers::runMessageLoopFor (400);
    EXPECT_TRUE (server.requestsTo ("API/x.wav").empty());
    EXPECT_TRUE (tester.currentImpulsePath.isEmpty());
    EXPECT_EQ (server.requestsTo ("clip/get_audio_info/")[0].fieldList(), "pack=Hallmoth&file=Big Tunnel&email=a@b.c");
}
}   // namespace convolution_processor_test
