// External plug-ins in chain slots: ZamCompX2 in the four master slots against four instances
// run directly, and how long a slot takes to load the fixture VST3 and the built Varnock.vst3.
#include "BenchHelpers.h"
#include <array>

namespace
{
/** ZamCompX2 made as a slot makes it: stereo, prepared, ready to swap in. */
std::unique_ptr<juce::AudioPluginInstance> makeInstance (MySharedData& shared, const juce::PluginDescription& d, double rate, int block)
{
    // A failed creation reaches the caller as nullptr; the error text goes no further than this
    // function.
    juce::String error;
    auto instance = shared.pluginFormats().createPluginInstance (d, rate, block, error);
    if (instance == nullptr)
        return nullptr;
    // Only the first input and the first output bus are set to stereo, and further buses keep the
    // plug-in's own layout. The isEmpty checks matter because getReference (0) needs an element to
    // refer to. The layout is set before prepareToPlay, which prepares the plug-in for the
    // channels it has at that moment.
    auto layout = instance->getBusesLayout();
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    instance->setBusesLayout (layout);
    instance->prepareToPlay (rate, block);
    return instance;
}

// Asks the format of the given name which types the file or identifier holds, and returns the
// first. That one is also entered in the shared list of known plug-ins. With no such format or no
// type found, the result is an empty description.
juce::PluginDescription describe (MySharedData& shared, const juce::String& format, const juce::String& fileOrId)
{
    for (auto* f : shared.pluginFormats().getFormats())
        if (f->getName() == format)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            f->findAllTypesForFile (found, fileOrId);
            if (! found.isEmpty())
            {
                shared.knownPluginList.addType (*found[0]);
                return *found[0];
            }
        }
    return {};
}

// The phase comes from the absolute sample position, so the tone runs on without a click between
// blocks: the second block starts at 256, one step after 255. At 48 kHz, 0.031 radians per sample
// is about 237 Hz on the first channel and 0.047 about 359 Hz on the other.
void fillTone (juce::AudioBuffer<float>& b, juce::int64 start)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.5f * std::sin ((float) (start + i) * (c == 0 ? 0.031f : 0.047f)));
}

constexpr double rate = 48000.0;
constexpr int block = 256;

/** Times blocks of the test tone through `process` as a fraction of real time. */
template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    for (auto _ : state)
    {
        // Processing is done in place, so the tone is written afresh for each block; otherwise a
        // block would start from the last one's output. The filling is timed too, and equally for
        // both ZamCompX2 benchmarks.
        fillTone (buffer, position);
        position += block;
        process (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, block, rate);
}

// Instances are made here and handed straight to the slots, so no load request is involved. The
// slots are added only up to four, whatever number the chain starts with.
void BM_ZamCompX2InFourMasterSlots (benchmark::State& state)
{
    DisplaySession session;
    const auto d = describe (*session.shared, "LV2", "urn:zamaudio:ZamCompX2");
    EffectsHost chain;
    while (chain.getNumSlots() < 4)
        chain.addEffect();
    chain.prepareToPlay (rate, block);
    for (int s = 0; s < 4; ++s)
        chain.getPluginRef (s)->getEffect()->installPlugin (makeInstance (*session.shared, d, rate, block), d.createIdentifierString());

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { chain.processBlock (buffer, midi); });
}
BENCHMARK (BM_ZamCompX2InFourMasterSlots);

// The baseline for the slots: the same four instances in series, each working on the output of the
// one before. What the slots cost beyond this figure is the chain's own work.
void BM_ZamCompX2FourRunDirectly (benchmark::State& state)
{
    DisplaySession session;
    const auto d = describe (*session.shared, "LV2", "urn:zamaudio:ZamCompX2");
    std::array<std::unique_ptr<juce::AudioPluginInstance>, 4> instances;
    for (auto& i : instances)
        i = makeInstance (*session.shared, d, rate, block);

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
        for (auto& i : instances)
            i->processBlock (buffer, midi);
    });
}
BENCHMARK (BM_ZamCompX2FourRunDirectly);

/** One load through a slot, as a menu choice makes it: request, refresh on the message thread,
    instance made, prepared and swapped in, mirrors linked. The removal is not timed. */
void loadThroughSlot (benchmark::State& state, const juce::File& bundle)
{
    DisplaySession session;
    if (! bundle.exists())
    {
        state.SkipWithError (("missing " + bundle.getFullPathName()).toRawUTF8());
        return;
    }
    // Looked up once, outside the loop, so that scanning the bundle is not part of the load time.
    const auto d = describe (*session.shared, "VST3", bundle.getFullPathName());
    EffectsHost chain;
    chain.prepareToPlay (rate, block);
    auto slot = chain.getPluginRef (0);
    int parameters = 0;
    for (auto _ : state)
    {
        slot->loadPlugin (d, false);
        // The load finishes through the message thread, which is this one, so the loop must keep
        // dispatching. Slices of 1 ms keep the waiting error small beside the load.
        while (! slot->getEffect()->hasPlugin())
            session.messageManager->runDispatchLoopUntil (1);
        parameters = slot->getEffect()->getPlugin()->getParameters().size();

        state.PauseTiming();
        slot->removePlugin();
        // The slot must be empty before the next pass: with the old plug-in still there,
        // hasPlugin() would be true at once and the next load would seem to take no time.
        while (slot->getEffect()->hasPlugin())
            session.messageManager->runDispatchLoopUntil (1);
        state.ResumeTiming();
    }
    state.counters["parameters"] = parameters;
}

void BM_LoadFixtureVST3IntoASlot (benchmark::State& state)
{
    loadThroughSlot (state, juce::File (VARNOCK_FIXTURE_VST3_DIR).getChildFile ("VarnockFixture.vst3"));
}
BENCHMARK (BM_LoadFixtureVST3IntoASlot)->Unit (benchmark::kMillisecond)->Iterations (10);

void BM_LoadVarnockVST3IntoASlot (benchmark::State& state)
{
    loadThroughSlot (state, juce::File (VARNOCK_VST3_BUNDLE));
}
BENCHMARK (BM_LoadVarnockVST3IntoASlot)->Unit (benchmark::kMillisecond)->Iterations (3);
}   // namespace
