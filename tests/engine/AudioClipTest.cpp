/*
 * Exercises AudioClip from file to buffer and back: loading with rate conversion, levelling and
 * edge fades, saving, the level cache, and access from several threads. Helpers write fixture
 * files into a scratch folder, start a load and turn the message loop until the clip's loader
 * thread has ended; the tests then read the clip's public buffer. Loading runs in the background,
 * so a result may be read only after that wait. The clip's processing rate has to be set before a
 * load, which converts to it. Later tests feed it files whose headers claim more audio than they
 * hold.
 */
#include "engine/AudioClip.h"
#include "online/DownloadPaths.h"
#include "engine/SignalTestHelpers.h"
#include "framework/globals.h"
#include "TestHelpers.h"
#include "engine/HostileAudioFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <unistd.h>

using namespace signal_helpers;

namespace
{
// The folder is shared by all tests and is not emptied, and some file names recur, so each test
// writes its own fixture before it loads it.
juce::File scratchDir()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("clip-fixtures");
    dir.createDirectory();
    return dir;
}

// The two sides come from different calls to sine, so mixing up the channels changes the signal.
// With one channel the right side is left out.
juce::AudioBuffer<float> toneBuffer (int length, double frequency, double rate, float amplitude, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, length);
    const auto left = sine (length, frequency, rate, amplitude);
    const auto right = sine (length, frequency, rate, amplitude, 1.0);
    for (int i = 0; i < length; ++i)
    {
        b.setSample (0, i, left[(size_t) i]);
        if (channels > 1)
            b.setSample (1, i, right[(size_t) i]);
    }
    return b;
}

// Expects a lower-case extension with its dot; whatever it does not know becomes WAV.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& extension)
{
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

/** Writes a fixture with JUCE's own writer. */
juce::File writeFixture (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    // A FileOutputStream on an existing file writes on at its end, so an old fixture has to go
    // first.
    f.deleteFile();
    auto format = formatFor (f.getFileExtension().toLowerCase());
    // The writer takes over the stream when it can be made. When it cannot, the stream still
    // belongs to this function, which is why the failure branch deletes it.
    auto* stream = new juce::FileOutputStream (f);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream, rate, (unsigned int) audio.getNumChannels(), bits, {}, f.hasFileExtension (".ogg") ? 5 : 0));
    EXPECT_NE (writer, nullptr) << f.getFullPathName();
    if (writer == nullptr)
    {
        delete stream;
        return f;
    }
    // The file is complete once the writer is destroyed on return, so callers can read it straight
    // away.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return f;
}

/** The format that can read the file's content, whatever its name says. */
juce::String formatNameOf (const juce::File& f)
{
    for (const juce::String extension : { ".wav", ".aif", ".flac" })
    {
        auto format = formatFor (extension);
        // The reader owns the stream from here on, and with true JUCE deletes it even when the
        // format refuses the content. Ogg is not tried; content that none of the three can read
        // gives an empty name.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (f.createInputStream().release(), true));
        if (reader != nullptr)
            return reader->getFormatName();
    }
    return {};
}

/** What "at once" may take on a busy machine: far less than any wait for the loader or for
    another thread's lock would, far more than a stall of this thread by the scheduler. */
constexpr double promptMs = 1000.0;

bool waitForLoad (AudioClip& clip)
{
    // Both conditions count: the flag tells that no load is pending, the thread that nothing is
    // still working on the clip. Gives false after 30 seconds.
    return testing_helpers::runMessageLoopUntil ([&] { return ! clip.isLoading && ! clip.isThreadRunning(); }, 30000);
}

/** Sets the processing rate, loads the file and waits for the loader to finish. */
bool loadInto (AudioClip& clip, const juce::File& f, double rate)
{
    // Set first because the load converts to this rate: 4410 frames at 44100 Hz become 4800 at
    // 48000.
    clip.sampleRate = (float) rate;
    clip.loadFileToClip (f);
    return waitForLoad (clip);
}

/** Loads as loadInto does and prints what the load cost; returns the process's peak memory
    growth meanwhile. */
long long loadMeasured (AudioClip& clip, const juce::File& f, double rate, const char* what)
{
    testing_helpers::PeakMemoryProbe memory;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (loadInto (clip, f, rate)) << what;
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;
    // Stopped before the figures are printed, so that the growth belongs to the load.
    memory.stop();

    std::cout << "[ figures  ] " << what << ": " << f.getSize() << " bytes on disk, clip of " << clip.getNumSamples()
              << " frames, peak memory growth " << memory.peakGrowthBytes() << " bytes, " << tookMs << " ms\n";
    return memory.peakGrowthBytes();
}

// Counts deliveries, not sends: JUCE joins change messages that are still pending into one
// callback on the message thread.
struct MessageCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

/** A recorded clip: a tone whose peak is exactly the normalising target and whose ends are
    silent, so reloading it applies neither gain nor fades. */
void recordInto (AudioClip& clip, int length, double rate)
{
    clip.sampleRate = (float) rate;
    clip.resizeAudio (length);
    // The tone stays at 0.6, below the single sample of 0.707 set afterwards, so that one sample
    // decides the peak.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            clip.buffer.setSample (ch, i, 0.6f * (float) std::sin (0.05 * i + ch));
    clip.buffer.setSample (0, 100, 0.707f);
    for (int ch = 0; ch < 2; ++ch)
    {
        clip.buffer.setSample (ch, 0, 0.0f);
        clip.buffer.setSample (ch, length - 1, 0.0f);
    }
}
} // namespace

//==============================================================================
TEST (AudioClip, LoadsEachFormatConvertedToTheProcessingRate)
{
    for (const juce::String extension : { ".wav", ".aif", ".flac" })
    {
        const int length = 44100;
        const auto f = writeFixture (scratchDir().getChildFile ("tone" + extension), toneBuffer (length, 1000.0, 44100.0, 0.5f), 44100.0);

        AudioClip clip;

        ASSERT_TRUE (loadInto (clip, f, 48000.0)) << extension;

        // The length is rounded up to whole frames. One second at 44100 Hz gives 48000 frames
        // here.
        const int expected = (int) std::ceil (48000.0 * length / 44100.0);
        EXPECT_EQ (clip.getNumSamples(), expected) << extension;
        EXPECT_EQ (clip.buffer.getNumChannels(), 2);
        EXPECT_EQ (clip.getFile(), f);

        // 1000 frames are left out at each end, more than the 480 that a 10 ms fade takes at 48
        // kHz, so the fades do not disturb the measurement.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (measureFrequency (clip.buffer.getReadPointer (ch), 1000, expected - 1000, 48000.0), 1000.0, 1.0)
                << extension << " channel " << ch;

        // Short clips are normalised to 0.707 and faded in from 0 over 10 ms.
        EXPECT_NEAR (clip.buffer.getMagnitude (0, expected), 0.707f, 0.01f) << extension;
        EXPECT_EQ (clip.buffer.getSample (0, 0), 0.0f);
    }
}

TEST (AudioClip, MonoFilesFillBothChannelsAndSameRateKeepsLength)
{
    // Written and loaded at the same rate, so no conversion happens and 4800 frames must stay
    // 4800.
    const auto f = writeFixture (scratchDir().getChildFile ("mono.wav"), toneBuffer (4800, 440.0, 48000.0, 0.3f, 1), 48000.0);
    AudioClip clip;
    ASSERT_TRUE (loadInto (clip, f, 48000.0));
    ASSERT_EQ (clip.getNumSamples(), 4800);
    for (int i = 0; i < 4800; i += 97)
        EXPECT_EQ (clip.buffer.getSample (0, i), clip.buffer.getSample (1, i));
}

TEST (AudioClip, PeakNormalisingUsesTheLargestMagnitude)
{
    // The gain is 0.707 divided by the largest magnitude in either channel, and it applies to
    // both. For "mostly negative" the right side's 0.9 beats the left side's 0.1, giving about
    // 0.786. A peak of 0.005 is too quiet to be raised, and a clip of 61 seconds is too long.
    struct Case
    {
        const char* name;
        float positivePeak, negativePeak;
        double seconds;
        float expectedGain;
    };
    // The file and the clip share this rate, so each peak stays at its own sample; the low rate
    // keeps the 61 second file small.
    const double rate = 8000.0;
    for (const auto& c : { Case { "half", 0.5f, 0.0f, 10.0, 1.414f },
                           Case { "mostly negative", 0.1f, -0.9f, 10.0, 0.707f / 0.9f },
                           Case { "all negative", 0.0f, -0.5f, 10.0, 1.414f },
                           Case { "too quiet", 0.005f, 0.0f, 10.0, 1.0f },
                           Case { "long", 0.5f, 0.0f, 61.0, 1.0f } })
    {
        const int length = (int) (c.seconds * rate);
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        // One sample in each channel, far from the ends, where a 10 ms fade of 80 samples cannot
        // reach it.
        audio.setSample (0, length / 2, c.positivePeak);
        audio.setSample (1, length / 3, c.negativePeak);
        const auto f = writeFixture (scratchDir().getChildFile (juce::String (c.name) + ".wav"), audio, rate, 32);

        AudioClip clip;

        ASSERT_TRUE (loadInto (clip, f, rate)) << c.name;
        ASSERT_EQ (clip.getNumSamples(), length) << c.name;
        EXPECT_NEAR (clip.buffer.getSample (0, length / 2), c.positivePeak * c.expectedGain, 1.0e-3f) << c.name;
        EXPECT_NEAR (clip.buffer.getSample (1, length / 3), c.negativePeak * c.expectedGain, 1.0e-3f) << c.name;
        EXPECT_LE (clip.buffer.getMagnitude (0, length), 0.7071f) << c.name;
    }
}

TEST (AudioClip, EdgeFadesCoverTenMilliseconds)
{
    // A fade is 441 samples at 44100 Hz. 881 is one short of two fades, so that clip gets neither.
    // A clip whose first sample is already silent gets no fade-in but still fades out.
    struct Case
    {
        const char* name;
        int length;
        bool silentStart, fadeIn, fadeOut;
    };
    const double rate = 44100.0;
    for (const auto& c : { Case { "faded", 2000, false, true, true }, Case { "too short", 881, false, false, false },
                           Case { "silent start", 2000, true, false, true } })
    {
        juce::AudioBuffer<float> audio (2, c.length);
        // A constant level equal to the normalising target: the gain is then 1, and whatever
        // differs afterwards is a fade.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.707f, c.length);
        if (c.silentStart)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, 0, 0.0f);
        const auto f = writeFixture (scratchDir().getChildFile (juce::String (c.name) + ".wav"), audio, rate, 32);

        AudioClip clip;

        ASSERT_TRUE (loadInto (clip, f, rate)) << c.name;
        const auto* x = clip.buffer.getReadPointer (1);

        if (c.fadeIn)
        {
            EXPECT_EQ (x[0], 0.0f) << c.name;
            // The ramp is linear: sample 220 has 220/441 of the level, about 0.353, and sample 441
            // is the first at full level.
            EXPECT_NEAR (x[220], 0.707f * 220.0f / 441.0f, 1.0e-4f) << c.name;
            EXPECT_NEAR (x[441], 0.707f, 1.0e-6f) << c.name;
        }
        else
        {
            // Sample 1, not 0: in the silent-start case sample 0 is zero by design.
            EXPECT_NEAR (x[1], 0.707f, 1.0e-6f) << c.name;
        }

        // For 2000 samples the fade-out starts at 1559. Sample 1558 is still at full level, and
        // the last, 1999, keeps 1/441 of it, not zero.
        const int fadeStart = c.length - 441;
        if (c.fadeOut)
        {
            EXPECT_NEAR (x[fadeStart - 1], 0.707f, 1.0e-6f) << c.name;
            EXPECT_NEAR (x[fadeStart + 440], 0.707f / 441.0f, 1.0e-4f) << c.name;
        }
        else
        {
            EXPECT_NEAR (x[c.length - 1], 0.707f, 1.0e-6f) << c.name;
        }
    }
}

TEST (AudioClip, MissingFilesAndFoldersLeaveTheClipEmptyAndCreateNothing)
{
    AudioClip clip;
    clip.sampleRate = 48000.0f;
    // The clip starts out with audio, so finding it empty afterwards shows that the failed load
    // cleared it.
    recordInto (clip, 1000, 48000.0);
    const auto missing = scratchDir().getChildFile ("missing.wav");
    clip.loadFileToClip (missing);
    ASSERT_TRUE (waitForLoad (clip));
    // Lets work posted to the message thread arrive before the clip is looked at.
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (clip.getNumSamples(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());
    EXPECT_FALSE (missing.exists());

    // A folder exists but is no file, and must be refused just like a missing one.
    clip.loadFileToClip (scratchDir());
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_EQ (clip.getNumSamples(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());

    // Not audio at all: the load fails and the clip ends empty.
    const auto text = scratchDir().getChildFile ("notes.wav");
    text.replaceWithText ("not a sound");
    clip.loadFileToClip (text);
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_EQ (clip.getNumSamples(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());
}

TEST (AudioClip, LoadingTheCurrentFileAgainDoesNothing)
{
    const auto f = writeFixture (scratchDir().getChildFile ("again.wav"), toneBuffer (4800, 440.0, 48000.0, 0.3f), 48000.0);
    AudioClip clip;
    ASSERT_TRUE (loadInto (clip, f, 48000.0));
    // Delivered before the counter is attached; otherwise it would be counted as if the second
    // request had sent it.
    ASSERT_TRUE (testing_helpers::runPostedMessages()); // the load's own change message

    MessageCounter counter;
    clip.addChangeListener (&counter);
    // A new File object with the same path, so the clip has to compare paths. The two checks that
    // follow come without a wait: no loader may have been started at all.
    clip.loadFileToClip (juce::File (f.getFullPathName()));
    EXPECT_FALSE (clip.isLoading);
    EXPECT_FALSE (clip.isThreadRunning());
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (counter.count, 0);
    // The counter is destroyed before the clip, as it was declared later, so it must be detached
    // first.
    clip.removeChangeListener (&counter);
}

TEST (AudioClip, PreviewSiblingsAreDeletedOnlyInOurDownloadFolders)
{
    const auto tone = toneBuffer (480, 440.0, 48000.0, 0.3f);
    // A preview is a sibling named after the audio file with _p added: loop.wav goes with
    // loop_p.mp3.
    struct Case
    {
        juce::File folder;
        bool previewIsFolder;
        bool deleted;
    };
    const auto userFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");
    // Covers a subfolder of the download folder, the media folder itself, a folder of the user's
    // own, and a directory that merely bears the preview's name. The last two must survive.
    for (const auto& c : { Case { downloadDirectory.getChildFile ("pack"), false, true },
                           Case { mediaDirectory, false, true },
                           Case { userFolder, false, false },
                           Case { downloadDirectory, true, false } })
    {
        c.folder.createDirectory();
        const auto audio = writeFixture (c.folder.getChildFile ("loop.wav"), tone, 48000.0);
        const auto preview = c.folder.getChildFile ("loop_p.mp3");
        if (c.previewIsFolder)
            preview.createDirectory();
        else
            preview.replaceWithText ("preview");

        AudioClip clip;

        ASSERT_TRUE (loadInto (clip, audio, 48000.0));
        EXPECT_EQ (! preview.exists(), c.deleted) << c.folder.getFullPathName();
        // Removes what the clip rightly left, so that a kept preview does not stay behind in the
        // user's folder or the download folder.
        preview.deleteRecursively();
    }
}

TEST (AudioClip, ANewRequestDuringALoadWinsAndClearCancelsWithoutWaiting)
{
    // Thirty seconds of audio keep the loader busy long enough for the next request to meet a
    // running load.
    const auto longFile = writeFixture (scratchDir().getChildFile ("long.wav"), toneBuffer (44100 * 30, 220.0, 44100.0, 0.5f), 44100.0);
    const auto shortFile = writeFixture (scratchDir().getChildFile ("short.wav"), toneBuffer (4410, 440.0, 44100.0, 0.5f), 44100.0);

    AudioClip clip;
    clip.sampleRate = 48000.0f;
    clip.loadFileToClip (longFile);
    clip.loadFileToClip (shortFile);
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_EQ (clip.getFile(), shortFile);
    EXPECT_EQ (clip.getNumSamples(), (int) std::ceil (48000.0 * 4410 / 44100.0));

    clip.loadFileToClip (longFile);
    // Read right after the request: the length drops to 0 at once, before the loader has delivered
    // anything.
    EXPECT_EQ (clip.getNumSamples(), 0) << "a loading clip counts as empty";
    const auto before = juce::Time::getMillisecondCounterHiRes();
    clip.clear();
    // The time limit shows that clear() does not wait for the loader to stop; the wait for that
    // follows separately.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, promptMs);
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_EQ (clip.getNumSamples(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());

    // The clip can load again after a cancelled pass.
    clip.loadFileToClip (shortFile);
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_GT (clip.getNumSamples(), 0);
}

TEST (AudioClip, ClearDuringABusyLockIsAppliedByTheNextHolder)
{
    const auto f = writeFixture (scratchDir().getChildFile ("x.wav"), toneBuffer (4800, 440.0, 48000.0, 0.3f), 48000.0);
    AudioClip clip;
    ASSERT_TRUE (loadInto (clip, f, 48000.0));
    ASSERT_EQ (clip.getNumSamples(), 4800);

    juce::WaitableEvent locked, release;
    // Takes the clip's lock on another thread and keeps it until told to let go. The 30 second
    // limit lets the thread end even if release is never signalled.
    std::thread holder ([&] {
        const juce::ScopedLock sl (clip.lock);
        locked.signal();
        release.wait (30000);
    });
    // Goes on only when the lock is really held, or the calls below would meet a free one.
    EXPECT_TRUE (locked.wait (30000));

    // As an audio thread would: nothing here may wait for the holder.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    clip.clear();
    // Returns false instead of waiting when the lock is busy; the caller may ask again later.
    EXPECT_FALSE (clip.rebuildCacheRegion (0, 512));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, promptMs);
    // The clip counts as empty at once, although the buffer cannot be touched while another thread
    // holds the lock.
    EXPECT_EQ (clip.getNumSamples(), 0);

    release.signal();
    holder.join();
    // With the lock free again the pending clear has taken effect, and the file is forgotten with
    // the audio. If it were remembered, the load below would be skipped as a repeat.
    EXPECT_EQ (clip.getFile(), juce::File());

    // The cleared clip takes the same file again as a new load.
    clip.loadFileToClip (f);
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_EQ (clip.getNumSamples(), 4800);
    EXPECT_EQ (clip.getFile(), f);
}

//==============================================================================
TEST (AudioClip, SavedClipsReloadWithTheSameSamples)
{
    // WAV is saved as 32-bit float and must come back exactly. AIFF and FLAC store whole numbers,
    // so a small rounding error is allowed.
    struct Case
    {
        const char* name;
        const char* formatName;
        float tolerance;
    };
    const int length = 3000; // more than one write chunk, not a multiple of it
    for (const auto& c : { Case { "take.wav", "WAV file", 0.0f }, Case { "take.WAV", "WAV file", 0.0f },
                           Case { "take.aif", "AIFF file", 2.0e-6f }, Case { "take.AIFF", "AIFF file", 2.0e-6f },
                           Case { "take.flac", "FLAC file", 2.0e-6f }, Case { "take.Flac", "FLAC file", 2.0e-6f } })
    {
        AudioClip recorded;
        recordInto (recorded, length, 48000.0);
        const auto target = scratchDir().getChildFile (c.name);
        ASSERT_TRUE (recorded.saveClipToFile (target)) << c.name;
        EXPECT_EQ (recorded.getFile(), target);
        // Judged by content, as the extension alone would not show which format was written; the
        // odd spellings show that case does not matter.
        EXPECT_EQ (formatNameOf (target), juce::String (c.formatName)) << c.name;

        AudioClip reloaded;

        // The comparison works because recordInto leaves a clip that an ordinary load neither
        // levels nor fades.
        ASSERT_TRUE (loadInto (reloaded, target, 48000.0)) << c.name;
        ASSERT_EQ (reloaded.getNumSamples(), length) << c.name;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (reloaded.buffer.getSample (ch, i), recorded.buffer.getSample (ch, i), c.tolerance)
                    << c.name << " channel " << ch << " sample " << i;
        target.deleteFile();
    }

    // Any other name gets FLAC content.
    {
        AudioClip recorded;
        recordInto (recorded, 100, 48000.0);
        const auto other = scratchDir().getChildFile ("take.take");
        ASSERT_TRUE (recorded.saveClipToFile (other));
        EXPECT_EQ (formatNameOf (other), "FLAC file");
    }

    // A 32-bit float WAV: the stored format, bit for bit.
    AudioClip recorded;
    recordInto (recorded, 100, 48000.0);
    const auto target = scratchDir().getChildFile ("short.wav");
    ASSERT_TRUE (recorded.saveClipToFile (target));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 100);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST (AudioClip, AFailedSaveKeepsThePreviousFile)
{
    AudioClip clip;
    recordInto (clip, 3000, 48000.0);

    // An empty clip is never written over a file.
    AudioClip empty;
    const auto untouched = scratchDir().getChildFile ("untouched.wav");
    EXPECT_FALSE (empty.saveClipToFile (untouched));
    EXPECT_FALSE (untouched.exists());

    // A folder we may not write to. Root writes anywhere, so drop to an ordinary user for the save.
    const auto base = juce::File ("/tmp").getNonexistentChildFile ("varnock-save", "");
    const auto folder = base.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("take.wav");
    ASSERT_TRUE (target.replaceWithText ("previous take"));
    // The file inside becomes read-only along with the folder, while the call after it changes the
    // outer folder alone.
    ASSERT_TRUE (folder.setReadOnly (true));
    base.setReadOnly (true, false);

    // The effective user changes for the save alone. Root's rights must be back before the checks
    // and the clean-up, which removes folders made as root.
    const bool wasRoot = geteuid() == 0;
    if (wasRoot)
    {
        ASSERT_EQ (seteuid (65534), 0);
    }
    const bool saved = clip.saveClipToFile (target);
    if (wasRoot)
    {
        ASSERT_EQ (seteuid (0), 0);
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (target.loadFileAsString(), "previous take");
    // One entry, the old take itself: a failed save may not leave a temporary file beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_NE (clip.getFile(), target);

    // A name too long for the file system: the temporary file cannot be made either.
    folder.setReadOnly (false);
    // 244 letters and ".wav" make 248 characters. That fits the usual 255-byte limit, so the file
    // itself can be made, but a temporary name built from it by adding more than 7 characters
    // cannot.
    const auto longName = folder.getChildFile (juce::String::repeatedString ("n", 244) + ".wav");
    {
        juce::FileOutputStream out (longName);
        ASSERT_TRUE (out.openedOk());
        out.writeText ("previous", false, false, nullptr);
    }
    EXPECT_FALSE (clip.saveClipToFile (longName));
    EXPECT_EQ (longName.loadFileAsString(), "previous");
    base.deleteRecursively();
}

//==============================================================================
TEST (AudioClip, LevelCachePointsAndResolution)
{
    AudioClip clip;
    // Points start at 0 and 512. For 1000 samples the second covers 512 to 998, which is 1000 -
    // 512 - 1 = 487 samples; for 1024 it covers 511.
    struct Case
    {
        int length;
        int secondPointSamples;
    };
    // The last point leaves out the clip's final sample.
    for (const auto& c : { Case { 1000, 487 }, Case { 1024, 511 } })
    {
        clip.resizeAudio (c.length);
        clip.buffer.clear();
        for (int i = 0; i < c.length; ++i)
        {
            // Left is 0.5 over the first point and 1.0 over the second, so each point must show
            // its own peak. Right is silent up to its final sample, which would turn the second
            // point into 1.0 if it were counted.
            clip.buffer.setSample (0, i, i < 512 ? 0.5f : 1.0f);
            clip.buffer.setSample (1, i, i < c.length - 1 ? 0.0f : 1.0f);
        }
        clip.buildCachedArray (512.0f);
        ASSERT_EQ (clip.cachedLevelsLeft.size(), 2) << c.length;
        EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[0], 0.5f);
        EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[1], 1.0f);
        EXPECT_FLOAT_EQ (clip.cachedLevelsRight[1], 0.0f) << "the final sample is left out";
        EXPECT_FLOAT_EQ (clip.cacheResolution, 512.0f);
    }

    // A finer rebuild never leaves stale points from the earlier one.
    clip.buildCachedArray (100.0f);
    // The clip still has 1024 samples: at 100 per point that is ten full points and a rest, 11 in
    // all. At 1000 per point there are two, and the array must shrink to match.
    EXPECT_EQ (clip.cachedLevelsLeft.size(), 11);
    clip.buildCachedArray (1000.0f);
    EXPECT_EQ (clip.cachedLevelsLeft.size(), 2);

    clip.buildCachedArray (0.0f);
    // A resolution of zero is ignored, and the cache from the previous call stays as it was.
    EXPECT_FLOAT_EQ (clip.cacheResolution, 1000.0f);

    // The flag is set by hand, so no loader runs and the refusal can be checked directly.
    clip.isLoading = true;
    clip.buildCachedArray (10.0f);
    EXPECT_FLOAT_EQ (clip.cacheResolution, 1000.0f) << "a loading clip is never rebuilt";
    clip.isLoading = false;

    MessageCounter counter;
    clip.addChangeListener (&counter);
    clip.buildCachedArray (256.0f);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return counter.count > 0; }));
    // Change messages left over from the rebuilds above were not delivered yet and join this one,
    // so a single callback is right.
    EXPECT_EQ (counter.count, 1);
    clip.removeChangeListener (&counter);

    clip.clear();
    // Clearing also resets the resolution to 0, the state in which a region rebuild picks its own.
    EXPECT_EQ (clip.cachedLevelsLeft.size(), 0);
    EXPECT_FLOAT_EQ (clip.cacheResolution, 0.0f);
}

TEST (AudioClip, RegionRebuildStoresEachPointAtItsOwnIndex)
{
    AudioClip clip;
    clip.resizeAudio (4096);
    for (int i = 0; i < 4096; ++i)
    {
        // Each stretch of 512 samples is 0.1 louder than the one before, so the point at index k
        // should read (k + 1) * 0.1 and a misplaced point shows by its value.
        clip.buffer.setSample (0, i, (float) (i / 512 + 1) * 0.1f);
        // Negative on purpose in the right channel: the cache stores magnitudes, so 0.25 is
        // expected.
        clip.buffer.setSample (1, i, -0.25f);
    }

    // No cache yet: the resolution becomes 512 and point 3 lands at index 3, zeros before it.
    EXPECT_TRUE (clip.rebuildCacheRegion (1600, 100));
    // Sample 1600 lies in the stretch from 1536 to 2047, as 1600 / 512 gives 3. The array grows to
    // four entries so that this point can sit at its own index.
    EXPECT_FLOAT_EQ (clip.cacheResolution, 512.0f);
    ASSERT_EQ (clip.cachedLevelsLeft.size(), 4);
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[0], 0.0f);
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[3], 0.4f);
    EXPECT_FLOAT_EQ (clip.cachedLevelsRight[3], 0.25f);

    // A negative start counts from the end: -512 is the point that starts at 3584.
    EXPECT_TRUE (clip.rebuildCacheRegion (-512, 512));
    // 4096 - 512 = 3584 = 7 * 512, so index 7 is written and the array grows to eight.
    ASSERT_EQ (clip.cachedLevelsLeft.size(), 8);
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[7], 0.8f);
    // Points skipped over while growing stay zero until a rebuild covers them.
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[6], 0.0f);

    // A region across a point boundary refreshes both points.
    EXPECT_TRUE (clip.rebuildCacheRegion (1000, 100));
    // Samples 1000 to 1099 cross 1024, so point 1 and point 2 are both worked out again.
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[1], 0.2f);
    EXPECT_FLOAT_EQ (clip.cachedLevelsLeft[2], 0.3f);
}

TEST (AudioClip, CleanFilePath)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Backslashes become slashes and a leading "C:" is dropped, while another drive letter stays.
    // "C:" further along a path is left alone, and an empty path stays empty.
    for (const auto& c : { Case { "C:\\Users\\me\\loop.wav", "/Users/me/loop.wav" },
                           Case { "D:\\loops\\a.wav", "D:/loops/a.wav" },
                           Case { "/home/me/C:/x.wav", "/home/me/C:/x.wav" },
                           Case { "", "" } })
        EXPECT_EQ (cleanFilePath (c.in), juce::String (c.out)) << c.in;
}

TEST (AudioClip, AudioThreadReadsNeverMeetAReplacedBuffer)
{
    const auto a = writeFixture (scratchDir().getChildFile ("a.wav"), toneBuffer (20000, 300.0, 48000.0, 0.5f), 48000.0);
    const auto b = writeFixture (scratchDir().getChildFile ("b.wav"), toneBuffer (3000, 600.0, 48000.0, 0.5f), 48000.0);

    AudioClip clip;
    clip.sampleRate = 48000.0f;
    std::atomic<bool> running { true };
    std::atomic<int> blocksRead { 0 }, blocksSkipped { 0 };

    // Plays the clip the way a player's block processing does: try the lock, skip when busy.
    std::thread audio ([&] {
        while (running)
        {
            // This is audioLock, the lock that guards the buffer against being replaced, not the
            // clip.lock held in the earlier test. A block that cannot get it is skipped, as an
            // audio thread may not wait.
            const juce::ScopedTryLock sl (clip.audioLock);
            if (! sl.isLocked())
            {
                ++blocksSkipped;
                continue;
            }
            // Length and pointers are fetched again under the lock on every pass, because a load
            // may put another buffer in place between two passes.
            const int length = clip.buffer.getNumSamples();
            float sum = 0.0f;
            // Walks through both channels so that the memory is really read; a buffer freed too
            // early would then be touched here.
            for (int ch = 0; ch < clip.buffer.getNumChannels(); ++ch)
                for (int i = 0; i < length; i += 7)
                    sum += clip.buffer.getReadPointer (ch)[i];
            juce::ignoreUnused (sum);
            ++blocksRead;
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        // The files alternate because asking for the current one again does nothing. They differ
        // in length, 20000 and 3000 frames, so the count shows which one is loaded.
        clip.loadFileToClip (round % 2 == 0 ? a : b);
        ASSERT_TRUE (waitForLoad (clip));
        EXPECT_EQ (clip.getNumSamples(), round % 2 == 0 ? 20000 : 3000);
        if (round % 5 == 4)
            clip.clear();
    }

    // A busy machine may not have given the reader its turn yet.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return blocksRead.load() > 0; }));
    // The reader uses the clip by reference and must have ended before the clip goes out of scope.
    running = false;
    audio.join();
    EXPECT_GT (blocksRead.load(), 0);
}

TEST (AudioClip, DestroyingALoadingClipReturnsPromptly)
{
    const auto longFile = writeFixture (scratchDir().getChildFile ("long.flac"), toneBuffer (44100 * 30, 220.0, 44100.0, 0.5f), 44100.0);

    // A busy machine slows a whole load down many times over; going away mid-load must take
    // a small part of a whole load there, and no more than a moment anywhere.
    double wholeLoadMs = 0.0;
    {
        // Times a complete load on this machine first, as the yardstick for the limit below.
        AudioClip whole;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (loadInto (whole, longFile, 48000.0));
        wholeLoadMs = juce::Time::getMillisecondCounterHiRes() - start;
    }

    auto clip = std::make_unique<AudioClip>();
    clip->sampleRate = 48000.0f;
    clip->loadFileToClip (longFile);
    // Gives the loader time to start, so that the clip is destroyed in the middle of its work.
    juce::Thread::sleep (5);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    clip.reset();
    const auto destroyMs = juce::Time::getMillisecondCounterHiRes() - before;
    // The larger of the two limits applies: if a whole load took 6000 ms, the destructor may take
    // up to 3000 ms; on a quick machine the limit is 1000 ms.
    EXPECT_LT (destroyMs, std::max (promptMs, wholeLoadMs / 2.0)) << "a whole load took " << wholeLoadMs << " ms";
}

TEST (AudioClip, ReadsMp3WithJucesOwnDecoder)
{
    // No MP3 encoder is at hand, so the fixture is built frame by frame: MPEG-1 layer III,
    // 128 kbit/s, 44.1 kHz, joint stereo, with empty side information, which decodes to silence.
    juce::MemoryBlock data;
    const int numFrames = 40;
    for (int frame = 0; frame < numFrames; ++frame)
    {
        const unsigned char header[4] = { 0xFF, 0xFB, 0x90, 0x64 };
        data.append (header, sizeof (header));
        // A frame at this bit rate is 144 * 128000 / 44100, rounded down to 417 bytes, without
        // padding. Less the 4 header bytes that leaves 413, all zero.
        juce::HeapBlock<char> body (413, true);
        data.append (body, 413);
    }
    const auto f = scratchDir().getChildFile ("silence.mp3");
    ASSERT_TRUE (f.replaceWithData (data.getData(), data.getSize()));

    AudioClip clip;

    ASSERT_TRUE (loadInto (clip, f, 44100.0));
    EXPECT_EQ (clip.getFile(), f);
    // Each frame stands for 1152 samples, so 40 frames give at most 46080. The lower bound leaves
    // room for frames that a decoder drops at the ends.
    EXPECT_GT (clip.getNumSamples(), 1152 * (numFrames / 2));
    EXPECT_LE (clip.getNumSamples(), 1152 * numFrames);
    EXPECT_EQ (clip.buffer.getMagnitude (0, clip.getNumSamples()), 0.0f);

    // Junk under an MP3 name is refused without harm.
    const auto junk = scratchDir().getChildFile ("junk.mp3");
    // A fixed seed gives the same noise on every run. What the clip holds afterwards is left open;
    // reaching the end of the test is enough.
    juce::Random rng (9);
    juce::MemoryBlock noise (20000);
    rng.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (junk.replaceWithData (noise.getData(), noise.getSize()));
    clip.loadFileToClip (junk);
    ASSERT_TRUE (waitForLoad (clip));
    SUCCEED();
}

//==============================================================================
TEST (AudioClip, ABackgroundSaveWritesTheClipOnItsOwnThread)
{
    AudioClip clip;
    recordInto (clip, 3000, 48000.0);
    MessageCounter messages;
    clip.addChangeListener (&messages);

    const auto target = scratchDir().getChildFile ("background").getChildFile ("take.wav");
    // True means that the save was taken on, not that it is done, so the thread's end and the
    // clip's change message are both waited for.
    ASSERT_TRUE (clip.saveInBackground (target));
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! clip.isThreadRunning() && messages.count > 0; }));
    EXPECT_EQ (clip.getFile(), target);
    // A clip saved this way counts as the user's own recording, which decides how it is to be
    // reloaded.
    EXPECT_TRUE (clip.ownRecording.load());

    AudioClip reloaded;
    ASSERT_TRUE (loadInto (reloaded, target, 48000.0));
    ASSERT_EQ (reloaded.getNumSamples(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (reloaded.buffer.getSample (1, i), clip.buffer.getSample (1, i)) << i;

    // While a load is pending the audio to save is not known: nothing is written.
    const auto loading = writeFixture (scratchDir().getChildFile ("loading.wav"), toneBuffer (44100 * 10, 220.0, 44100.0, 0.5f), 44100.0);
    // Ten seconds of audio, so the load is still pending when the save is asked for on the next
    // lines.
    clip.loadFileToClip (loading);
    const auto refused = scratchDir().getChildFile ("refused.wav");
    EXPECT_FALSE (clip.saveInBackground (refused));
    ASSERT_TRUE (waitForLoad (clip));
    EXPECT_FALSE (refused.exists());
    // The refused save must leave the load alone as well: the clip ends up naming the loaded file.
    EXPECT_EQ (clip.getFile(), loading);
    clip.removeChangeListener (&messages);
}

TEST (AudioClip, ASaveNeverClaimsAFileForAudioThatCameAfterIt)
{
    // A long take saved in the background while a new file is asked for: whichever ends
    // first, the clip ends up holding and naming the new file.
    const auto next = writeFixture (scratchDir().getChildFile ("next.wav"), toneBuffer (4800, 440.0, 48000.0, 0.5f), 48000.0);
    for (int round = 0; round < 3; ++round)
    {
        AudioClip clip;
        recordInto (clip, 48000 * 20, 48000.0);
        const auto target = scratchDir().getChildFile ("long-take.wav");
        ASSERT_TRUE (clip.saveInBackground (target));
        // Waits 0, 20 and 40 ms in turn, so the new request meets the save at different stages.
        juce::Thread::sleep (round * 20);
        clip.loadFileToClip (next);
        ASSERT_TRUE (waitForLoad (clip));
        // The name and the length are checked together: the audio of one file under the name of
        // the other is the mix-up to rule out.
        EXPECT_EQ (clip.getFile(), next) << round << " " << clip.getFile().getFullPathName();
        EXPECT_EQ (clip.getNumSamples(), 4800) << round;
    }
}

TEST (AudioClip, OnlyTheClipsOwnStopRequestCutsASaveShort)
{
    AudioClip clip;
    recordInto (clip, 3000, 48000.0);

    // A host thread asked to stop still writes the whole file.
    const auto whole = scratchDir().getChildFile ("whole.wav");
    // Asks its own thread to stop and then saves from it. A save that looked at the calling
    // thread's exit flag would give up here; it has to look at the clip's own.
    struct Saver : juce::Thread
    {
        Saver (AudioClip& c, juce::File f) : juce::Thread ("saver"), clip (c), target (f) {}
        void run() override
        {
            signalThreadShouldExit();
            saved = clip.saveClipToFile (target);
        }
        AudioClip& clip;
        juce::File target;
        std::atomic<bool> saved { false };
    } saver (clip, whole);
    saver.startThread();
    // After this the thread has ended, so its result and the clip can be read from the test.
    ASSERT_TRUE (saver.waitForThreadToExit (10000));
    EXPECT_TRUE (saver.saved.load());
    EXPECT_EQ (clip.getFile(), whole);

    // The clip's own request (it is going) abandons the write and keeps the old file.
    const auto previous = scratchDir().getChildFile ("previous.wav");
    ASSERT_TRUE (previous.replaceWithText ("previous take"));
    // The clip is itself a thread, and this is its own exit flag. The save sees it, returns false
    // and leaves both the old file and the clip's file name as they were.
    clip.signalThreadShouldExit();
    EXPECT_FALSE (clip.saveClipToFile (previous));
    EXPECT_EQ (previous.loadFileAsString(), "previous take");
    EXPECT_EQ (clip.getFile(), whole);
}

TEST (AudioClip, DestroyingAClipDuringABackgroundSaveReturnsPromptlyAndKeepsTheOldFile)
{
    const auto target = scratchDir().getChildFile ("kept.wav");
    ASSERT_TRUE (target.replaceWithText ("previous take"));

    // Long enough to be mid-save after 5 ms, short enough that copying it out first stays
    // prompt under the sanitizers too.
    auto clip = std::make_unique<AudioClip>();
    recordInto (*clip, 48000 * 20, 48000.0);
    ASSERT_TRUE (clip->saveInBackground (target));
    // Lets the save begin, so that the clip is destroyed with the write under way.
    juce::Thread::sleep (5);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    clip.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 2.0 * promptMs);
    // Either the whole take made it, or nothing did.
    const auto size = target.getSize();
    // 20 seconds at 48000 Hz with two channels of 4 bytes are 7,680,000 bytes. A complete file is
    // larger by its header, so a partly written one meets neither condition.
    EXPECT_TRUE (target.loadFileAsString() == "previous take" || size > 48000 * 20 * 8) << size;
}

TEST (AudioClip, ARecordingReloadsSampleForSampleAnOrdinaryFileIsLevelledAndFaded)
{
    // A loud recording whose ends are not silent: levelling and edge fades would both show.
    juce::AudioBuffer<float> take (2, 9600);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < take.getNumSamples(); ++i)
            take.setSample (ch, i, 0.3f + 0.2f * (float) std::sin (0.01 * i + ch));
    AudioClip recorded;
    recorded.sampleRate = 48000.0f;
    // The clip is handed a copy, so that take stays at hand for the comparison below.
    juce::AudioBuffer<float> audio (take);
    recorded.replaceAudio (audio);
    EXPECT_TRUE (recorded.ownRecording.load());
    const auto f = scratchDir().getChildFile ("recording.wav");
    ASSERT_TRUE (recorded.saveClipToFile (f));

    // `asRecorded` goes to the load as its second argument. With it the samples come back
    // untouched; without it the file is treated like any other and must differ.
    struct Case { bool asRecorded; bool same; };
    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        AudioClip clip;
        clip.sampleRate = 48000.0f;
        clip.loadFileToClip (f, c.asRecorded);
        ASSERT_TRUE (waitForLoad (clip));
        EXPECT_EQ (clip.ownRecording.load(), c.asRecorded);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < take.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (clip.buffer.getSample (ch, i) - take.getSample (ch, i)));
        // Exact zero, since the WAV holds 32-bit floats and nothing may be applied to a recording.
        EXPECT_EQ (worst == 0.0f, c.same) << worst;
    }
}

TEST (AudioClip, AHeaderThatClaimsMoreThanTheFileHoldsNeverSizesTheClip)
{
    constexpr double rate = 48000.0;
    constexpr int realFrames = 480000;   // 10 s of 16-bit stereo: 1.92 MB on disk
    struct Case
    {
        const char* what;
        juce::uint32 claimedDataBytes;   // 0: a sparse file whose real length is over the limit
        bool loads;
    };
    const Case cases[] = {
        { "claims 400 MB", 400000000u, true },
        { "claims 4 GB", 0xfffffff0u, true },
        { "really holds 300 MB of frames, over the limit", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto f = scratchDir().getChildFile ("lying.wav");
        // The two false claims are made by writing a real file first and then changing its header.
        // The third case needs a real length, so it uses a sparse file, which takes little room on
        // disk.
        if (c.claimedDataBytes > 0)
        {
            writeFixture (f, toneBuffer (realFrames, 440.0, rate, 0.5f), rate, 16);
            hostile_audio::claimDataLength (f, c.claimedDataBytes);
        }
        else
        {
            hostile_audio::writeSparseWav (f, 300000000u);
        }

        AudioClip clip;
        [[maybe_unused]] const auto memory = loadMeasured (clip, f, rate, c.what);
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        // The sanitizers add shadow memory and keep freed blocks in quarantine, so there the
        // process's memory is not what the clip holds.
        const auto onDisk = juce::jmin (f.getSize(), (juce::int64) 4 * realFrames);
        EXPECT_LE (memory, 4 * onDisk) << "the clip holds 2 float channels: twice a 16-bit stereo file";
#endif
        if (c.loads)
        {
            EXPECT_GE (clip.getNumSamples(), realFrames);
            EXPECT_LE (clip.getNumSamples(), realFrames + 64) << "only the header's own bytes may be counted in";
            EXPECT_NEAR (clip.buffer.getMagnitude (0, 48000, 4800), 0.707f, 0.01f) << "the real audio, normalised";
            EXPECT_EQ (clip.takeLoadProblem(), "");
        }
        else
        {
            // Too long a file leaves the clip empty and a message to be fetched. Fetching also
            // clears it, so a second call gives an empty text.
            EXPECT_EQ (clip.getNumSamples(), 0);
            const auto problem = clip.takeLoadProblem();
            EXPECT_TRUE (problem.startsWith ("The file is too long to load")) << problem;
            EXPECT_EQ (clip.takeLoadProblem(), "") << "told once";
        }
        f.deleteFile();
    }
}


TEST (AudioClip, ACompressedFileIsSizedByWhatItsStreamHoldsNotByWhatItsHeaderClaims)
{
    // The most frames a clip may hold, rounded down to whole MP3 frames: each header claims it.
    constexpr juce::uint32 claimed = 232960u * 1152u;
    constexpr double rate = 44100.0;
    constexpr int second = 44100;
    constexpr int mp3Frames = 39;   // 1152 samples each: just over a second
    // Honest and false headers are paired for each codec and share the same limits, so a false
    // claim may not change the length that results.
    struct Case
    {
        const char* what;
        const char* extension;
        bool lies;
        int fewest, most;   // the frames the clip may have: the audio, plus what a codec pads it with
        bool chained = false;   // two files of a second, one after the other: a stream of two links
    };
    // FLAC and MP3 must match to the frame. Vorbis may add up to 4096 frames of padding, and twice
    // that for two links.
    const Case cases[] = {
        { "an honest FLAC", ".flac", false, second, second },
        { "a FLAC whose stream info claims 2^28 frames", ".flac", true, second, second },
        { "an honest Ogg Vorbis", ".ogg", false, second, second + 4096 },
        { "an Ogg Vorbis whose last page claims 2^28 frames", ".ogg", true, second, second + 4096 },
        { "an honest chained Ogg Vorbis", ".ogg", false, 2 * second, 2 * second + 8192, true },
        { "an honest MP3", ".mp3", false, mp3Frames * 1152, mp3Frames * 1152 },
        { "an MP3 whose VBR frame claims 2^28 frames", ".mp3", true, mp3Frames * 1152, mp3Frames * 1152 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto f = scratchDir().getChildFile (juce::String ("claims") + c.extension);
        if (juce::String (c.extension) == ".mp3")
        {
            // The header counts MP3 frames, not samples, so the claim is divided by 1152; an
            // honest file states its 39.
            hostile_audio::writeMp3 (f, mp3Frames, c.lies ? claimed / 1152 : (juce::uint32) mp3Frames);
        }
        else
        {
            // Noise keeps the encoders busy: the Ogg stream then spans several pages, and a
            // reader takes the last one's position for the length.
            auto audio = toneBuffer (second, 440.0, rate, 0.5f);
            // The seed is fixed, so the noise is the same on every run and for each format.
            juce::Random random (76);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < second; ++i)
                    audio.addSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            writeFixture (f, audio, rate, 16);
            if (c.chained)
            {
                // The first encode is kept in memory, the file is encoded afresh, and the first is
                // appended to it. The two links are thus separate streams of the same audio.
                juce::MemoryBlock firstLink;
                ASSERT_TRUE (f.loadFileAsData (firstLink));
                writeFixture (f, audio, rate, 16);
                ASSERT_TRUE (f.appendData (firstLink.getData(), firstLink.getSize()));
            }
            if (c.lies && juce::String (c.extension) == ".flac")
                hostile_audio::claimFlacFrames (f, claimed);
            else if (c.lies)
                hostile_audio::claimOggFrames (f, claimed);
        }
        {
            // The claim is what the reader itself reports: only the walk of the stream tells.
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
            ASSERT_NE (reader, nullptr);
            // Confirms that the altered header took effect; otherwise the checks below would pass
            // on an ordinary file.
            if (c.lies)
            {
                EXPECT_EQ (reader->lengthInSamples, (juce::int64) claimed);
            }
        }

        AudioClip clip;
        [[maybe_unused]] const auto memory = loadMeasured (clip, f, rate, c.what);
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        // 64 MiB is ample for a second or two of audio. Space for the claimed length, about 268
        // million frames of two floats, would take some 2 GB.
        EXPECT_LT (memory, 64LL << 20);
#endif
        EXPECT_GE (clip.getNumSamples(), c.fewest);
        EXPECT_LE (clip.getNumSamples(), c.most);
        EXPECT_EQ (clip.takeLoadProblem(), "");
        // The MP3 fixture is left out here, as its frames may be silent. The stretch measured is
        // the last 4410 frames of the first second, so audio that was cut short would show.
        if (juce::String (c.extension) != ".mp3")
        {
            EXPECT_GT (clip.buffer.getMagnitude (0, second - 4410, 4410), 0.5f) << "the real audio up to its end, normalised";
        }
        f.deleteFile();
    }
}
