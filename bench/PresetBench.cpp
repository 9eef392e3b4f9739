/*
 * Measures preset lookup, saving and loading, the audio block while presets load, and the merging
 * of web answers into preset metadata. The looper benchmarks share one fixture that builds a
 * playing looper, saves it under a fixed name and deletes the results when it goes out of scope.
 * Loading needs the message loop, so the benchmark thread acts as the message thread and runs the
 * loop in short slices while it waits. The metadata benchmarks use a bare plug-in instead and feed
 * it prepared answers, records and addresses.
 */
#include "BenchHelpers.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"
#include "online/DownloadPaths.h"

// Presets on disk: finding one among many, and the looper's own preset written and read back.
// The benchmarks write below the real presets folder, each under a name of its own, and remove
// what they wrote.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256, bar = 96000;

// A plug-in with no sound or state handling of its own; its name decides which preset folder and
// product its presets belong to.
class NamedPlugin : public InternalPlugin
{
public:
    explicit NamedPlugin (juce::String n)
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          name (std::move (n)) {}
    // Background work has to end here, while name and the overrides still exist; by the time the
    // base destructor runs, both are gone.
    ~NamedPlugin() override { stopBackgroundWork(); }
    const juce::String getName() const override { return name; }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
    const juce::String name;
};

// Writes files numbered 0 to 1999 and asks for the last one, pack 39 and i 49, in lower case
// although the file is called "Preset 1999.fx". The random suffix in the plug-in's name gives the
// run its own folder, which can then be deleted whole.
void BM_Preset_FindAmong2000In40Packs (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NamedPlugin plugin ("Preset Bench " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const auto folder = presetDir.getChildFile (plugin.getName());
    for (int pack = 0; pack < 40; ++pack)
        for (int i = 0; i < 50; ++i)
        {
            const auto file = folder.getChildFile ("Pack " + juce::String (pack)).getChildFile ("Preset " + juce::String (pack * 50 + i) + ".fx");
            file.create();
            file.replaceWithText ("<Preset name=\"x\" state=\"01\"/>");
        }

    for (auto _ : state)
        benchmark::DoNotOptimize (plugin.getPresetFile ("preset 1999"));
    folder.deleteRecursively();
}

/** The product with `numLoops` one-bar loops of its own audio, and a host that plays. */
struct LooperWithLoops
{
    explicit LooperWithLoops (int numLoops)
    {
        product->setPlayHead (&host);
        product->prepareToPlay (sampleRate, blockSize);
        // Player 0 is left without a loop, so numLoops loops need numLoops + 1 players and the
        // filling below starts at 1. With numLoops 0 no clip is filled.
        while (looper.players.size() < numLoops + 1)
            looper.addNewLoop();
        for (int p = 1; p <= numLoops; ++p)
        {
            auto& player = *looper.players[p];
            player.clip->buffer.setSize (2, bar);
            // Each player gets its own pitch, 0.01 * p radians per sample: about 76 Hz for player
            // 1 and 611 Hz for player 8.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < bar; ++i)
                    player.clip->buffer.setSample (c, i, 0.1f * (float) std::sin (0.01 * p * i));
            player.setLooping (true);
            player.param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
        }
        settle();
    }

    // Runs the message loop in 2 ms slices until loading ends, for about one second at most. It
    // returns without a result, so the product can still be loading if that time was too short.
    void settle()
    {
        for (int i = 0; i < 500 && product->isLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    // The buffer is both input and output, so it is cleared to keep one block's output from
    // becoming the next one's input. The position advances by 256 / 48000 * 2, about 0.0107
    // quarter notes, which is 120 beats per minute; a bar of 96000 samples is then four quarter
    // notes.
    void block()
    {
        buffer.clear();
        product->processBlock (buffer, midi);
        host.ppq += blockSize / sampleRate * 2.0;
    }

    // Must stay above looper, which is a reference into the object owned here and is bound in
    // declaration order.
    std::unique_ptr<InternalPlugin> product { dynamic_cast<InternalPlugin*> (createPluginFilter()) };
    VarnockProcessor& looper = dynamic_cast<VarnockProcessor&> (*product);
    RunningHost host;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

/** The JUCE runtime with this thread as its message thread, the web client pointed nowhere,
    and the looper with 8 loops saved as its own preset, removed again at the end. */
struct SavedLooper
{
    struct Session
    {
        // The members are initialised before this body runs, so JUCE is up and previous already
        // holds the old address when the address is emptied.
        Session()
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            API_Adaptor::setRootAddress ({});
        }
        ~Session() { API_Adaptor::setRootAddress (previous); }
        const juce::ScopedJuceInitialiser_GUI juce;
        const juce::String previous = API_Adaptor::getRootAddress();
    };

    SavedLooper()
    {
        // The name is set before saving because loadPreset asks for the preset by it and the
        // clean-up searches for audio files that begin with it.
        looper.product->metaTree.setProperty ("name", presetName, nullptr);
        file = looper.product->saveCurrentPreset();
    }
    ~SavedLooper()
    {
        file.deleteFile();
        // The loops' audio files that the saves wrote are named after the preset.
        for (const auto& entry : juce::RangedDirectoryIterator (mediaDirectory, true, presetName + "*.wav"))
            entry.getFile().deleteFile();
    }

    static inline const juce::String presetName { "Preset Bench Eight Loops" };
    // Declared before looper, so that JUCE and the emptied web address are in place before the
    // product is made and last until it is destroyed.
    Session session;
    LooperWithLoops looper { 8 };
    juce::File file;
};

void BM_Preset_SaveLooper8Players (benchmark::State& state)
{
    SavedLooper saved;
    for (auto _ : state)
        saved.file = saved.looper.product->saveCurrentPreset();
    // Read after the timed loop: the size of the last file saved, and below it the size of the
    // state chunk a host would get.
    state.counters["file_bytes"] = (double) saved.file.getSize();
    juce::MemoryBlock chunk;
    saved.looper.product->getStateInformation (chunk);
    state.counters["state_bytes"] = (double) chunk.getSize();
}

void BM_Preset_LoadLooper8PlayersUntilApplied (benchmark::State& state)
{
    SavedLooper saved;
    LooperWithLoops target (0);
    for (auto _ : state)
    {
        // Taken before the load is requested; a load that finished before the count was read would
        // leave the loop below waiting for another.
        const int applied = target.product->getNumStatesApplied();
        target.product->loadPreset (SavedLooper::presetName, true);
        // Nine players are player 0 and the eight loops. After the first iteration that test may
        // already hold from the load before, so the change in the count is what shows that this
        // load was applied. Waiting in 1 ms slices also limits how finely the time is resolved.
        while (target.product->getNumStatesApplied() == applied || target.looper.players.size() < 9 || target.product->isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

/** The looper's block with 8 loops playing; with loads, a load of its own preset is asked for
    every 100 blocks, so the blocks run while the worker applies it. */
void runAudio (benchmark::State& state, bool withLoads)
{
    SavedLooper saved;
    auto& looper = saved.looper;
    // About 1.07 s of audio before timing starts, so that launching the loops is not measured.
    for (int i = 0; i < 200; ++i)
        looper.block();

    int n = 0;
    for (auto _ : state)
    {
        // Requests fall on blocks 100, 200 and so on. The request and its message loop slice are
        // left out of the timing; what remains is the effect of the load on the blocks that
        // follow.
        if (withLoads && ++n % 100 == 0)
        {
            state.PauseTiming();
            looper.product->loadPreset (SavedLooper::presetName, true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.ResumeTiming();
        }
        looper.block();
        benchmark::DoNotOptimize (looper.buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize, sampleRate);
    // Gives the last load time to finish before the SavedLooper destructor deletes the preset file
    // and its audio.
    looper.settle();
}

void BM_Preset_AudioSteady8Players (benchmark::State& state) { runAudio (state, false); }
void BM_Preset_AudioDuringLoads8Players (benchmark::State& state) { runAudio (state, true); }

// Metadata kept current on the message thread: one pass over the web client's stored answers,
// records merged into a long preset list, and the local file of many server addresses.

/** Points every web client at a closed local port for the benchmark's lifetime: answers match
    their paths, and nothing leaves the machine. */
struct OfflineRoot
{
    OfflineRoot() { API_Adaptor::setRootAddress ("http://127.0.0.1:9/"); }
    ~OfflineRoot() { API_Adaptor::setRootAddress (previous); }
    juce::String previous { API_Adaptor::getRootAddress() };
};

void BM_Meta_WebAnswersPassOver10 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const OfflineRoot root;
    NamedPlugin plugin ("Meta Bench");
    // The same id as in the audio info answer below, so that answer concerns the asset this
    // plug-in holds.
    plugin.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);
    int round = 0;
    for (auto _ : state)
    {
        // Stores ten answers outside the timing: six presets, two packs, one audio info and one
        // error. The round number changes the preset tags and the title each time, so those
        // answers bring new content in every pass.
        state.PauseTiming();
        ++round;
        for (int i = 0; i < 6; ++i)
            plugin.apiAdaptor.saveResponse (API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_id", juce::String (i)),
                                            "{\"preset\": {\"name\": \"Preset " + juce::String (i) + "\", \"product_name\": \"Meta Bench\", \"id\": " + juce::String (i)
                                                + ", \"tags\": \"t" + juce::String (round) + "\"}}");
        for (int i = 0; i < 2; ++i)
            plugin.apiAdaptor.saveResponse (API_Adaptor::endpoint ("presets/get_pack/").withParameter ("pack_name", "Pack " + juce::String (i)),
                                            "{\"name\": \"Pack" + juce::String (i) + "\", \"id\": " + juce::String (i + 1) + "}");
        plugin.apiAdaptor.saveResponse (API_Adaptor::endpoint ("clip/get_audio_info/").withParameter ("id", "5"),
                                        "{\"id\": 5, \"title\": \"r" + juce::String (round) + "\"}");
        plugin.apiAdaptor.saveResponse (API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_id", "99"), "{\"error_message\": \"no\"}");
        state.ResumeTiming();

        plugin.APIAdaptorFinished();
    }
}

void BM_Meta_Merge1000RecordsInto5000Presets (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NamedPlugin plugin ("Meta Bench");
    for (int i = 0; i < 5000; ++i)
        plugin.getMetaForPreset ("Preset " + juce::String (i)).setProperty ("product_version", 9.07, nullptr);

    std::vector<juce::ValueTree> records;
    for (int i = 0; i < 1000; ++i)
    {
        juce::ValueTree r ("Preset");
        // Takes every fifth of the 5000 names, so record 999 is "Preset 4995": each record meets
        // an existing entry, and the matches are spread over the whole list.
        r.setProperty ("name", "Preset " + juce::String (i * 5), nullptr);
        r.setProperty ("product_name", "Meta Bench", nullptr);
        r.setProperty ("product_version", 9.07, nullptr);
        r.setProperty ("producer", "Bench", nullptr);
        records.push_back (r);
    }

    int round = 0;
    for (auto _ : state)
    {
        ++round;
        for (auto& r : records)
        {
            // A new tag in each round gives every merge a change to write; with equal records,
            // later rounds would have nothing new to merge.
            r.setProperty ("tags", "t" + juce::String (round), nullptr);
            plugin.updateLibraryMeta (r);
        }
    }
}

void BM_Meta_LocalFileFor10000Addresses (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const OfflineRoot root;
    std::vector<juce::URL> addresses;
    const juce::URL presetAddress (API_Adaptor::getRootAddress() + "presets/download_preset/");
    for (int i = 0; i < 10000; ++i)
    {
        // Four address forms in equal numbers: a preset request with parameters, a path with an
        // escaped space, a path with backslashes and an MP3 name ending in _p.
        switch (i % 4)
        {
            case 0: addresses.push_back (presetAddress.withParameter ("preset_name", "Preset " + juce::String (i)).withParameter ("product_name", "Compressor")); break;
            case 1: addresses.push_back (juce::URL ("http://h.test/API/Media/5462/pack/loop%20" + juce::String (i) + ".wav")); break;
            case 2: addresses.push_back (juce::URL ("http://h.test/Packs\\Drums\\kick" + juce::String (i) + ".wav")); break;
            default: addresses.push_back (juce::URL ("http://h.test/API/Media/5462/pack/loop" + juce::String (i) + "_p.mp3")); break;
        }
    }

    // One iteration resolves all 10000 addresses, and the inverted rate below divides by that
    // number: a pass of 20 ms is reported as 2 microseconds.
    for (auto _ : state)
        for (const auto& a : addresses)
            benchmark::DoNotOptimize (getLocalFileForDownload (a));
    // Seconds per address.
    state.counters["per_address"] = benchmark::Counter ((double) addresses.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}   // namespace

BENCHMARK (BM_Preset_FindAmong2000In40Packs)->Unit (benchmark::kMillisecond);
// The count is fixed because one iteration writes or loads a whole looper, which would make the
// library's own search for a count slow.
BENCHMARK (BM_Preset_SaveLooper8Players)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_Preset_LoadLooper8PlayersUntilApplied)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_Preset_AudioSteady8Players)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Preset_AudioDuringLoads8Players)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Meta_WebAnswersPassOver10)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Meta_Merge1000RecordsInto5000Presets)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Meta_LocalFileFor10000Addresses)->Unit (benchmark::kMillisecond);
