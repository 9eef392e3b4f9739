// The content library: its index files, a scan of short files and a pack download from the
// stand-in service. The last two make a library, which reads and writes the index of the
// user's folder, so they run only with a temporary HOME.
#include "../tests/online/StandInServer.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"
#include "library/AudioScanner.h"
#include "library/LibraryManager.h"
#include "library/LibraryReader.h"

#include <benchmark/benchmark.h>
#include <thread>

namespace
{
// The second test accepts a folder under /tmp even when the system's temporary directory is set to
// somewhere else.
bool homeIsScratch()
{
    return appDir.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)) || appDir.getFullPathName().startsWith ("/tmp/");
}

// The paths are only text and no such files need exist. Entries differ by their number, from hit0
// up to count - 1, and hold both strings and doubles.
juce::ValueTree sampleIndex (int count)
{
    juce::ValueTree samples ("Samples");
    for (int i = 0; i < count; ++i)
        samples.appendChild (juce::ValueTree ("Sample", { { "path", "/home/someone/Music/kit/hit" + juce::String (i) + ".wav" },
                                                          { "title", "hit" + juce::String (i) },
                                                          { "filename", "hit" + juce::String (i) },
                                                          { "artist", "kit" },
                                                          { "name", "hit" + juce::String (i) },
                                                          { "length", 1.25 },
                                                          { "duration", 1.25 } }),
                             nullptr);
    return samples;
}

// Dispatches messages in slices of 5 ms until the condition holds, so work that reports back to
// the message thread can finish. It must be called on that thread. The condition is tested first,
// so nothing is dispatched if it holds already.
void runUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
}   // namespace

/** Writing and reading back an index of 20,000 samples, in ms per round trip. */
static void BM_LibraryIndexOf20000Samples (benchmark::State& state)
{
    const auto index = sampleIndex (20000);
    // TemporaryFile only picks an unused name; the directory is made under that name on the next
    // line. Its destructor cannot delete a directory with files in it, which is why the folder is
    // removed recursively at the end.
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("Samples");
    for (auto _ : state)
    {
        writeTreeToFile (index, file);
        bool usable = false;
        // Handing the child count to DoNotOptimize keeps the read from being dropped as unused.
        benchmark::DoNotOptimize (LibraryReader::readIndexFile (file, usable).getNumChildren());
    }
    folder.getFile().deleteRecursively();
}
BENCHMARK (BM_LibraryIndexOf20000Samples)->Unit (benchmark::kMillisecond)->Iterations (5);

/** Scanning 2000 short WAV files: files per second, and the longest the message thread waited
    for the library's lock meanwhile (ms). */
static void BM_LibraryScanOf2000Files (benchmark::State& state)
{
    if (! homeIsScratch())
    {
        state.SkipWithError ("needs a temporary HOME and XDG_CONFIG_HOME");
        return;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("library-bench-wavs");
    // Files left by an interrupted run would be scanned and counted as well, so the folder starts
    // out empty.
    folder.deleteRecursively();
    folder.createDirectory();
    juce::WavAudioFormat wav;
    // 4410 samples at 44.1 kHz make 0.1 s of mono silence, 8820 bytes of audio per file at 16
    // bits.
    juce::AudioBuffer<float> silence (1, 4410);
    silence.clear();
    for (int i = 0; i < 2000; ++i)
    {
        // The writer owns the stream. It is destroyed at the end of each pass, which completes the
        // WAV header and closes the file before any scan begins.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (folder.getChildFile ("hit" + juce::String (i) + ".wav")), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }

    double longestWaitMs = 0.0, files = 0.0;
    {
        LibraryManager library;
        // The library's own start-up work has to be over first, or it would be timed along with
        // the scan and isScanning() could refer to it.
        runUntil ([&] { return library.hasStarted() && library.isIndexLoaded() && ! library.isScanning(); });
        for (auto _ : state)
        {
            {
                // Each pass starts from an empty list, so the count taken after the scan covers
                // that pass alone. The braces give the lock back before the scanner starts.
                const juce::ScopedLock sl (library.lock);
                library.samples.removeAllChildren (nullptr);
            }
            library.startScanner (std::make_unique<AudioScanner> (&library, juce::StringArray (folder.getFullPathName())));
            while (library.isScanning())
            {
                // The time from here until the lock is held is the wait. The lock is released
                // before the sleep, so this probe hardly holds up the scanner.
                const auto start = juce::Time::getMillisecondCounterHiRes();
                {
                    const juce::ScopedLock sl (library.lock);
                    longestWaitMs = juce::jmax (longestWaitMs, juce::Time::getMillisecondCounterHiRes() - start);
                }
                juce::Thread::sleep (1);
            }
            files += library.samples.getNumChildren();
        }
        // Declared after the library, so the lock is released before the library is destroyed.
        const juce::ScopedLock sl (library.lock);
        library.samples.removeAllChildren (nullptr);
    }
    // kIsRate divides the total by the measured time: three passes of 2000 files in 12 s would
    // show 500 per second.
    state.counters["files_per_s"] = benchmark::Counter (files, benchmark::Counter::kIsRate);
    state.counters["longest_lock_wait_ms"] = longestWaitMs;
    folder.deleteRecursively();
}
// The scan is not done by the calling thread, whose CPU time would leave it out, so wall time is
// used.
BENCHMARK (BM_LibraryScanOf2000Files)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

/** Fetching a pack of 40 presets from the stand-in service, in seconds. */
static void BM_LibraryPackOf40Presets (benchmark::State& state)
{
    if (! homeIsScratch())
    {
        state.SkipWithError ("needs a temporary HOME and XDG_CONFIG_HOME");
        return;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    // Declared before the library, so it is still there to answer until the library has been
    // destroyed.
    testing_helpers::StandInServer server;
    server.answerJson ("presets/get_preset/", R"({"preset": {"pack_id": 5, "pack": "Bench", "asset_id": -1}})");
    // 9 is the length of the text without its terminating zero, so the body is exactly the XML.
    server.answer ("presets/download_preset/", 200, juce::MemoryBlock ("<Preset/>", 9));

    LibraryManager library;
    runUntil ([&] { return library.hasStarted() && library.isIndexLoaded() && ! library.isScanning(); });
    // The id and name agree with the pack_id and pack in the server's answer above, and plugin and
    // name give the folder cleared before each pass.
    juce::ValueTree pack ("pack", { { "id", 5 }, { "name", "Bench" }, { "plugin", "Varnock" } });
    juce::ValueTree names ("presets");
    for (int i = 0; i < 40; ++i)
        names.appendChild (juce::ValueTree ("preset", { { "name", "bench preset " + juce::String (i) } }), nullptr);
    pack.appendChild (names, nullptr);

    for (auto _ : state)
    {
        presetDir.getChildFile ("Varnock/Bench").deleteRecursively();
        library.packDownloader.startPack (pack);
        // The downloader works on its own thread, and dispatching meanwhile lets through whatever
        // it sends to the message thread.
        runUntil ([&] { return ! library.packDownloader.isThreadRunning(); });
    }
}
BENCHMARK (BM_LibraryPackOf40Presets)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
