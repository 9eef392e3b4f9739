/*
 * Times the preview player, the preset searcher and the pack export against files it creates for
 * the purpose. The searcher and export benchmarks fill a folder named after a fresh plug-in with
 * loadable presets, run the work and delete the folder at the end. A refresh runs on the
 * searcher's thread while the message loop is kept going here; the deep refresh and the export are
 * called directly and are finished when the call returns.
 */
#include "BenchHelpers.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "library/PresetScanner.h"
#include "library/PresetSearcher.h"

// The preset list, the preview player and the pack export: the preview's cost on the audio
// thread, decoding a preview, refreshing a list of 2000 presets and exporting a pack of 50.
// Preset files are written below the real presets folder under a name of their own and
// removed afterwards; exports go to a temporary folder.

namespace
{
class ListPlugin : public InternalPlugin
{
public:
    explicit ListPlugin (juce::String n)
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          name (std::move (n))
    {
        // With the timer stopped it cannot fire during a measurement; the benchmarks start the
        // searches themselves.
        presetSearcher->stopTimer();
    }
    // Ends background work while name and the overrides can still be used, before the base class
    // is destroyed.
    ~ListPlugin() override { stopBackgroundWork(); }
    const juce::String getName() const override { return name; }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
    const juce::String name;
};

// A random hexadecimal suffix keeps the preset folder apart from existing ones, since the whole
// folder is deleted afterwards.
juce::String uniqueName (const char* what)
{
    return juce::String (what) + " " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
}

/** numPacks packs of perPack loadable preset files of the plug-in, each with its "pack". */
void writePresets (InternalPlugin& plugin, int numPacks, int perPack)
{
    // All files carry the plug-in's own current state, written as hexadecimal text, so they can
    // really be loaded.
    juce::MemoryBlock chunk;
    plugin.getStateInformation (chunk);
    const auto state = juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 1);
    for (int pack = 0; pack < numPacks; ++pack)
        for (int i = 0; i < perPack; ++i)
        {
            // Numbers run on across the packs, so no name occurs twice: with 50 per pack, entry 3
            // of pack 2 is "Preset 103".
            const auto name = "Preset " + juce::String (pack * perPack + i);
            juce::ValueTree preset ("Preset", { { "name", name }, { "pack", "Pack " + juce::String (pack) }, { "product_version", "9.07" }, { "state", state } });
            const auto file = presetDir.getChildFile (plugin.getName()).getChildFile ("Pack " + juce::String (pack)).getChildFile (name + ".fx");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (preset.createXml()->toString());
        }
}

/** A WAV (or, through the lame encoder when it is installed, an MP3) of 3 s of a 1 kHz tone at 44.1 kHz. */
juce::File writeTone (bool mp3)
{
    const auto wav = juce::File::createTempFile (".wav");
    {
        // The writer owns the file stream. Closing this block destroys it, which completes the WAV
        // header and closes the file before the encoder reads it.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> tone (2, 3 * 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    if (! mp3)
        return wav;

    // When lame cannot run, no MP3 appears and the path returned names a file that does not exist,
    // so a caller asking for MP3 must check. The WAV is only the encoder's source here and is
    // deleted either way.
    const auto out = wav.withFileExtension (".mp3");
    juce::ChildProcess lame;
    if (lame.start (juce::StringArray { "lame", "--quiet", wav.getFullPathName(), out.getFullPathName() }))
        lame.waitForProcessToFinish (60000);
    wav.deleteFile();
    return out;
}

void BM_Preview_AudioThreadCost (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    AudioPlayer player;
    player.prepareToPlay (256, 48000.0);
    const auto file = writeTone (false);
    player.loadFile (file);
    juce::AudioBuffer<float> block = benchNoise (2, 256);

    for (auto _ : state)
    {
        // The tone lasts 3 s, roughly 562 blocks, so a long run reaches its end. Rewinding through
        // the fields starts it again without decoding the file inside the timed loop.
        if (! player.isPlaying())
        {
            player.playPosition = 0;
            player.playing = true;
        }
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 256), &player);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportRealTimeFraction (state, 256.0);
    file.deleteFile();
}
BENCHMARK (BM_Preview_AudioThreadCost);

void BM_Preview_Decode3sAt44k (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool mp3 = state.range (0) == 1;
    const auto file = writeTone (mp3);
    // Leaves before the timed loop, so a machine without the encoder reports an error for the MP3
    // case instead of the time of a failed load.
    if (! file.existsAsFile())
    {
        state.SkipWithError ("no MP3 encoder (lame) to make the item");
        return;
    }
    AudioPlayer player;
    player.prepareToPlay (256, 48000.0);
    for (auto _ : state)
    {
        // Stopped, then forgotten, so that the same file is read again.
        player.unload();
        player.unload();
        player.loadFile (file);
    }
    state.SetLabel (mp3 ? "MP3" : "WAV");
    file.deleteFile();
}
BENCHMARK (BM_Preview_Decode3sAt44k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_Searcher_Refresh2000 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ListPlugin plugin (uniqueName ("Searcher Bench"));
    writePresets (plugin, 40, 50);
    auto& searcher = *plugin.presetSearcher;
    for (auto _ : state)
    {
        searcher.requestRefresh();
        // The message loop has to run during the wait, so that messages for this thread are
        // handled while the searcher works.
        while (searcher.isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // Shows whether the list was complete: 40 packs of 50 should give 2000.
    state.counters["presets"] = (double) plugin.presetNames.size();
    presetDir.getChildFile (plugin.getName()).deleteRecursively();
}
BENCHMARK (BM_Searcher_Refresh2000)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_Searcher_DeepRefresh2000 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ListPlugin plugin (uniqueName ("Deep Bench"));
    writePresets (plugin, 40, 50);
    auto& searcher = *plugin.presetSearcher;
    // The ordinary refresh fills the list first and stays outside the timing, so only the deep
    // pass over the listed presets is measured.
    searcher.requestRefresh();
    while (searcher.isThreadRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    for (auto _ : state)
    {
        // The flag is cleared before each pass, so that a pass already marked as done does not
        // stand in for this one.
        searcher.deepRefreshDone = false;
        searcher.deepRefresh();
    }
    presetDir.getChildFile (plugin.getName()).deleteRecursively();
}
BENCHMARK (BM_Searcher_DeepRefresh2000)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_Export_PackOf50 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ListPlugin plugin (uniqueName ("Export Bench"));
    writePresets (plugin, 1, 50);
    // The export works from metadata as well as files, so each preset is assigned to "Pack 0" and
    // the pack itself is entered in packsTree.
    for (int i = 0; i < 50; ++i)
        plugin.getMetaForPreset ("Preset " + juce::String (i)).setProperty ("pack", "Pack 0", nullptr);
    plugin.packsTree.appendChild (juce::ValueTree ("pack", { { "name", "Pack 0" } }), nullptr);

    InternalPlugin::Preset_Scanner scanner (plugin);
    // This only picks an unused name in the temporary folder; nothing is created yet.
    scanner.exportFolder = juce::File::createTempFile ("export");
    scanner.mode = InternalPlugin::Preset_Scanner::exportAllCommand;
    for (auto _ : state)
    {
        // Each export starts without the previous one's output, so both iterations do the same
        // work; the deletion is part of the measured time.
        scanner.exportFolder.deleteRecursively();
        scanner.run();
    }
    scanner.exportFolder.deleteRecursively();
    presetDir.getChildFile (plugin.getName()).deleteRecursively();
}
BENCHMARK (BM_Export_PackOf50)->Unit (benchmark::kSecond)->Iterations (2);
}   // namespace
