/*
 * Plays generated audio through AudioPlayer and checks length, pitch, restarts, web items and
 * behaviour on the audio thread. A wave function becomes WAV bytes, which go to a file or to the
 * local server; the player loads them, and pull() fetches the result block by block. The player
 * must be prepared before it loads anything, and it drops its playing item when the preview ends.
 * The last part runs two whole plug-in instances that share one player, to check the mix and the
 * closing fade.
 */
#include "../AllocationCounter.h"
#include "../ProductHarness.h"
#include "../online/StandInServer.h"
#include "library/AudioPlayer.h"

#include <gtest/gtest.h>
#include <thread>

using testing_helpers::ProductHarness;
using testing_helpers::runMessageLoopUntil;

namespace audio_player_test
{
using Wave = std::function<float (int channel, int sample)>;

/** Writes a 32-bit float WAV whose samples come from wave. */
juce::MemoryBlock wavBytes (double rate, int channels, int length, const Wave& wave)
{
    // Filled in the inner scope. The writer owns the stream and completes the WAV header when
    // destroyed, and the stream then trims the block to its real size, so the bytes are complete
    // only after that scope.
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                                                                 (unsigned int) channels, 32, {}, 0));
        juce::AudioBuffer<float> audio (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, wave (c, i));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    return bytes;
}

Wave constant (float value)
{
    // Captures the value by copy, so the Wave may outlive this call.
    return [value] (int, int) { return value; };
}

/** A fresh folder of audio files for each test, and a player prepared at 48 kHz. */
class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the folder is made in the next step.
        folder = juce::File::createTempFile ("preview");
        folder.createDirectory();
        // Without this the player has no rate to convert to and ignores what it is asked to load.
        player.prepareToPlay (256, 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, double rate, int channels, int length, const Wave& wave)
    {
        const auto file = folder.getChildFile (name);
        const auto bytes = wavBytes (rate, channels, length, wave);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** One block of the player alone, from silence. */
    juce::AudioBuffer<float>& pull (AudioPlayer& from)
    {
        // Cleared so that whatever is found afterwards came from this call. The returned reference
        // is the shared block, which the next pull overwrites.
        block.clear();
        from.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, block.getNumSamples()));
        return block;
    }

    /** Plays the preview to its end; the samples heard on channel c. */
    std::vector<float> playToEnd (int c = 0)
    {
        std::vector<float> heard;
        // Starts wherever playPosition stands, not at zero. The guard ends the loop if the player
        // never stops.
        for (int guard = 0; player.isPlaying() && guard < 100000; ++guard)
        {
            const int before = player.playPosition.load();
            const int length = player.getPreviewLength();
            pull (player);
            // The last block is filled only in part. With 1000 samples, three blocks bring 768,
            // and in the fourth 1000 - 768 = 232 samples count. The position is read before the
            // pull because the pull moves it.
            const int n = player.isPlaying() ? block.getNumSamples() : length - before;
            for (int i = 0; i < n; ++i)
                heard.push_back (block.getSample (c, i));
        }
        return heard;
    }

    juce::File folder;
    AudioPlayer player;
    // Two channels, so mono previews can be checked on both sides, and as many samples as
    // announced to prepareToPlay.
    juce::AudioBuffer<float> block { 2, 256 };
};

/** The frequency of a sine by its upward zero crossings, interpolated. */
double frequencyOf (const std::vector<float>& x, double rate)
{
    // Needs at least two crossings in the signal. The first and last 100 samples are left out, so
    // that the edges of the preview do not count.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 100; i + 100 < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Places the crossing on the line between two samples: from -0.1 to 0.3 it lies 0.25
            // of a sample after the first one.
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // n crossings enclose n - 1 periods. Three crossings over 96 samples at 48 kHz give 2 / 0.002
    // s = 1000 Hz.
    return (crossings - 1) / ((last - first) / rate);
}

TEST_F (Preview, AtMostThreeSecondsOfTheItemPlayAtTheEngineRate)
{
    struct Case
    {
        const char* label;
        double rate;
        int channels, length, expectedLength, expectedChannels;
    };
    // The limit is counted in samples of the item, three seconds at the engine rate: 3 * 48000 =
    // 144000. At 96 kHz these last 1.5 s and become 72000 samples after conversion. The mono item
    // is shorter than the limit and plays whole.
    const Case cases[] {
        { "10 s at the engine rate: 3 s", 48000.0, 2, 480000, 144000, 2 },
        { "10 s at twice the rate: 1.5 s", 96000.0, 1, 960000, 72000, 2 },
        { "mono at the engine rate: both sides", 48000.0, 1, 24000, 24000, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Left is 0.25 and right 0.35, so swapped or mixed sides would show.
        const auto file = write (juce::String (c.label) + ".wav", c.rate, c.channels, c.length, [] (int ch, int i) { return 0.25f + 0.1f * (float) ch + 0.0f * (float) i; });
        player.loadFile (file);
        ASSERT_TRUE (player.isPlaying());
        EXPECT_EQ (player.getPlayingItem(), file.getFullPathName());
        EXPECT_EQ (player.getPreviewLength(), c.expectedLength);

        pull (player);
        // A mono preview sounds on both sides; a stereo one keeps its sides.
        EXPECT_NEAR (block.getSample (0, 10), 0.25f, 1.0e-3f);
        EXPECT_NEAR (block.getSample (1, 10), c.channels == 1 ? 0.25f : 0.35f, 1.0e-3f);

        // The pull above used up one block; back to the start, so that the whole length is
        // counted.
        player.playPosition = 0;
        EXPECT_EQ ((int) playToEnd().size(), c.expectedLength);
        EXPECT_EQ (player.getPlayingItem(), "");
    }
}

TEST_F (Preview, ATonePlaysAtItsOwnPitchAfterResampling)
{
    const auto file = write ("tone.wav", 44100.0, 1, 3 * 44100, [] (int, int i) {
        return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0);
    });
    player.loadFile (file);
    ASSERT_TRUE (player.isPlaying());
    // Played without conversion, the tone would come out at 1000 * 48000 / 44100, about 1088 Hz.
    EXPECT_NEAR (frequencyOf (playToEnd (0), 48000.0), 1000.0, 1.0);
}

TEST_F (Preview, LoadingFollowsTheBrowsersHandshake)
{
    const auto file = write ("Beat.wav", 48000.0, 1, 1000, constant (0.5f));

    // Never prepared, so both ways of loading must leave it without an item.
    AudioPlayer unprepared;
    unprepared.loadFile (file);
    unprepared.playFile (file);
    EXPECT_FALSE (unprepared.isPlaying());
    EXPECT_EQ (unprepared.getPlayingItem(), "");

    player.loadFile (file);
    playToEnd();
    ASSERT_FALSE (player.isPlaying());

    // The current file again, in other letter case: nothing, even though its preview ended.
    player.loadFile (juce::File (file.getFullPathName().toUpperCase()));
    EXPECT_FALSE (player.isPlaying());
    // loadFile ignores the file it already has, whereas playFile below starts it again.
    player.loadFile (file);
    EXPECT_FALSE (player.isPlaying());

    // playFile restarts the current file from its first sample, played to its end or not.
    player.playFile (file);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.playPosition.load(), 0);
    pull (player);
    player.playFile (file);
    EXPECT_EQ (player.playPosition.load(), 0);
    EXPECT_NEAR (pull (player).getSample (1, 0), 0.5f, 1.0e-6f);

    // A file no format reads leaves the player silent.
    const auto junk = folder.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    // The earlier preview is still playing here, so the silence also shows that a failed load
    // stops what was heard before.
    player.playFile (junk);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (pull (player).getMagnitude (0, 256), 0.0f);
}

TEST_F (Preview, AWebItemPlaysAndRestartsWithoutASecondRead)
{
    testing_helpers::StandInServer server;
    server.answer ("media/beat.wav", 200, wavBytes (48000.0, 1, 4000, constant (0.5f)));
    const juce::URL address (server.address ("media/beat.wav"));

    player.play (address);
    ASSERT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getPlayingItem(), address.toString (true));
    EXPECT_EQ (player.getPreviewLength(), 4000);
    pull (player);
    pull (player);

    // Two blocks have moved the position to 512 of 4000. Playing the same address again only
    // rewinds: the server still counts one request.
    player.play (address);
    EXPECT_EQ (player.playPosition.load(), 0);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (server.requestsTo ("media/beat.wav").size(), 1u);

    // Stopped, then forgotten: the next play reads the item again.
    player.unload();
    EXPECT_EQ (player.getPlayingItem(), "");
    // The first call stops the preview; this second one makes the player forget the item, which is
    // why the next play asks the server again.
    player.unload();
    player.play (address);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (server.requestsTo ("media/beat.wav").size(), 2u);
}

TEST_F (Preview, WhileAWebItemIsReadBlocksCarryNoPreviewAndTheAudioThreadNeverAllocates)
{
    testing_helpers::StandInServer server;
    testing_helpers::StandInServer::Reply slow;
    slow.body = wavBytes (48000.0, 1, 4000, constant (0.5f));
    // Long enough for the ten blocks below to run while the other thread is still reading the item
    // inside play().
    slow.delayMs = 1000;
    server.answer ("media/slow.wav", slow);

    player.loadFile (write ("Local.wav", 48000.0, 2, 20000, constant (0.5f)));
    std::thread reader ([&] { player.play (juce::URL (server.address ("media/slow.wav"))); });
    // Once the request has arrived, the reader is known to be waiting for the reply.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("media/slow.wav").size() == 1; }));

    // The browser's direct writes take effect, but the block cannot take the lock.
    player.playing = true;
    player.playPosition = 100;
    float loudest = 0.0f;
    ProductHarness::onAudioThread ([&] {
        for (int i = 0; i < 10; ++i)
            loudest = juce::jmax (loudest, pull (player).getMagnitude (0, 256));
    });
    EXPECT_EQ (loudest, 0.0f);
    // The block neither waits nor plays: it leaves silence and does not move the position,
    // although playing is set.
    EXPECT_EQ (player.playPosition.load(), 100);
    // Joined before the player is used again, so the new preview is in place for the checks that
    // follow.
    reader.join();
    ASSERT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getPreviewLength(), 4000);

    // Steady playback to the preview's end and past it: no heap call, no blocking lock.
    size_t count = 99;
    // The count starts at 99, so the check fails if the work on the audio thread never sets it.
    // The 30 blocks are 7680 samples: a preview of 4000 ends in the 16th, and the rest run with
    // nothing to play.
    ProductHarness::onAudioThread ([&] {
        ScopedAllocationCounter counter;
        for (int i = 0; i < 30; ++i)
            pull (player);
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
    EXPECT_FALSE (player.isPlaying());
}

TEST (PreviewInTheProduct, TheLastBlockFadesOnlyThePreviewAndTwoInstancesHearItOnce)
{
    ProductHarness first, second;
    auto* player = first.get().sharedData->getPreviewPlayer();
    ASSERT_EQ (player, second.get().sharedData->getPreviewPlayer());

    // A constant input; after 20 blocks its output level is taken as base, so that whatever a
    // later block holds beyond base is the preview.
    const auto thru = [] (int, juce::int64) { return 0.25f; };
    first.processBlocks (20, thru);
    second.processBlocks (20, thru);
    const float base = first.processBlock (thru).getSample (0, 100);
    EXPECT_NEAR (second.processBlock (thru).getSample (0, 100), base, 1.0e-5f);

    const auto file = juce::File::createTempFile (".wav");
    // A falling ramp, so a block that is skipped or repeated shifts the values by 0.0256 and is
    // noticed.
    const auto bytes = wavBytes (48000.0, 1, 1000, [] (int, int i) { return 0.5f - 0.0001f * (float) i; });
    file.replaceWithData (bytes.getData(), bytes.getSize());
    player->loadFile (file);
    ASSERT_TRUE (player->isPlaying());

    // Blocks of 256: the preview of 1000 samples ends in the fourth block, after 232 samples.
    std::vector<float> heard, other;
    for (int b = 0; b < 5; ++b)
    {
        // In each round the first instance processes before the second, as two instances in one
        // host would take turns. The preview must be in the first one's output and absent from the
        // other's.
        const auto& out = first.processBlock (thru);
        for (int i = 0; i < 256; ++i)
        {
            EXPECT_NEAR (out.getSample (1, i), out.getSample (0, i), 1.0e-6f);
            // If the fade also touched the input, base would no longer cancel out in the fourth
            // block and the comparison below would fail.
            heard.push_back (out.getSample (0, i) - base);
        }
        const auto& elsewhere = second.processBlock (thru);
        for (int i = 0; i < 256; ++i)
            other.push_back (elsewhere.getSample (0, i) - base);
    }

    for (int k = 0; k < 1280; ++k)
    {
        const int i = k % 256;
        const float preview = k < 1000 ? 0.5f - 0.0001f * (float) k : 0.0f;
        // The fade spans the whole fourth block, from sample 768, though the preview ends after
        // 232 of its samples. At k = 868, i is 100: 0.4132 * (1 - 100 / 256) is about 0.2518. In
        // the fifth block the preview is zero, so the gain no longer matters.
        const float gain = k >= 768 ? 1.0f - (float) i / 256.0f : 1.0f;
        ASSERT_NEAR (heard[(size_t) k], preview * gain, 1.0e-4f) << "sample " << k;
        ASSERT_NEAR (other[(size_t) k], 0.0f, 1.0e-5f) << "sample " << k;
    }
    file.deleteFile();
}

TEST_F (Preview, AnMp3PlaysThroughTheFrameworksDecoder)
{
    const auto wav = write ("tone.wav", 44100.0, 1, 2 * 44100, [] (int, int i) {
        return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0);
    });
    const auto mp3 = folder.getChildFile ("tone.mp3");
    juce::ChildProcess lame;
    // The item is made by an external encoder; where that cannot be started, the test is skipped
    // rather than failed.
    if (! lame.start (juce::StringArray { "lame", "--quiet", wav.getFullPathName(), mp3.getFullPathName() }))
        GTEST_SKIP() << "no MP3 encoder (lame) to make the item";
    lame.waitForProcessToFinish (60000);
    ASSERT_TRUE (mp3.existsAsFile());

    player.loadFile (mp3);
    ASSERT_TRUE (player.isPlaying());
    const auto heard = playToEnd (1);
    // The tone was written with a peak of 0.5; the margin leaves room for what the lossy encoding
    // changes.
    EXPECT_GT (*std::max_element (heard.begin(), heard.end()), 0.4f);
    // Counted by zero crossings; the framework's decoder leaves small glitches that add a few.
    EXPECT_NEAR (frequencyOf (heard, 48000.0), 1000.0, 50.0);
}
}   // namespace audio_player_test
