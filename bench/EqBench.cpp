#include "BenchHelpers.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "parameters/WaveGenAutomator.h"

// The auto-filter (static and swept by its LFO), the multi-band and the graphic equaliser at
// 48 kHz in 256-sample blocks, beside their Debian peers: x42 fil4 (stereo, low-pass only),
// two ZamEQ2 and two ZamGEQ31 (each mono, one per channel).

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> noise (int channels)
{
    juce::AudioBuffer<float> input (channels, blockSize);
    juce::Random rng (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, rng.nextFloat() * 0.5f - 0.25f);
    return input;
}

/** Runs each processor on its own channels of a stereo noise block, block by block. */
void runBlocks (benchmark::State& state, const std::vector<juce::AudioProcessor*>& processors)
{
    const int perProcessor = 2 / (int) processors.size();
    std::vector<juce::AudioBuffer<float>> buffers;
    for (auto* p : processors)
        buffers.emplace_back (juce::jmax (perProcessor, p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()), blockSize);
    const auto input = noise (2);
    juce::MidiBuffer midi;
    auto once = [&] {
        for (size_t k = 0; k < processors.size(); ++k)
        {
            auto& b = buffers[k];
            b.clear();
            for (int c = 0; c < perProcessor; ++c)
                b.copyFrom (c, 0, input, (int) k * perProcessor + c, 0, blockSize);
            processors[k]->processBlock (b, midi);
            benchmark::DoNotOptimize (b.getReadPointer (0));
        }
    };
    for (int i = 0; i < 200; ++i)
        once();
    for (auto _ : state)
        once();
    reportRealTimeFraction (state, blockSize, sampleRate);
}

void runInternal (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp = {})
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
    effect->isInEffectSlot = true;
    effect->enabledParam.updateValue (1.0f, false, 0.0);
    if (setUp)
        setUp (*effect);
    effect->prepareToPlay (sampleRate, blockSize);
    effect->setPlayHead (&effect->sharedData->playHead);
    runBlocks (state, { effect.get() });
}

void setByName (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            p->setValue (p->getValueForText (juce::String (value)));
}

void runPeers (benchmark::State& state, const char* uri, int count, const std::function<void (juce::AudioPluginInstance&)>& setUp = {})
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> peers;
    std::vector<juce::AudioProcessor*> raw;
    RunningHost host;
    for (int i = 0; i < count; ++i)
    {
        auto peer = createLv2Instance (uri, sampleRate, blockSize);
        if (peer == nullptr)
        {
            state.SkipWithError ((juce::String (uri) + " is not installed").toRawUTF8());
            return;
        }
        if (setUp)
            setUp (*peer);
        peer->prepareToPlay (sampleRate, blockSize);
        peer->setPlayHead (&host);
        raw.push_back (peer.get());
        peers.push_back (std::move (peer));
    }
    runBlocks (state, raw);
    for (auto& p : peers)
        p->releaseResources();
}

void lowPassOrder2 (InternalPlugin& effect)
{
    auto& filter = dynamic_cast<AutoFilterProcessor&> (effect);
    filter.band.order = 2;
    filter.rebuildFilter();
    filter.getFreqParam().setParamValue (2000.0f);
}
}   // namespace

static void BM_Eq_AutoFilter_Static (benchmark::State& state) { runInternal (state, AutoFilterProcessor::typeCode, lowPassOrder2); }
BENCHMARK (BM_Eq_AutoFilter_Static);

static void BM_Eq_AutoFilter_Swept (benchmark::State& state)
{
    runInternal (state, AutoFilterProcessor::typeCode, [] (InternalPlugin& effect) {
        lowPassOrder2 (effect);
        auto& filter = dynamic_cast<AutoFilterProcessor&> (effect);
        filter.getFreqParam().getValueObject()->mod_scalars.set (0, 0.5f);
        filter.lfo->frequency.setParamValue (5.0f);
    });
}
BENCHMARK (BM_Eq_AutoFilter_Swept);

static void BM_Eq_Fil4_LowPass (benchmark::State& state)
{
    runPeers (state, "http://gareus.org/oss/lv2/fil4#stereo", 1, [] (juce::AudioPluginInstance& fil4) {
        if (std::getenv ("VARNOCK_BENCH_LIST") != nullptr)
            for (auto* p : fil4.getParameters())
                std::printf ("fil4: %s\n", p->getName (100).toRawUTF8());
        for (int i = 1; i <= 4; ++i)
            setByName (fil4, "Section " + juce::String (i), 0.0f);
        setByName (fil4, "Lowshelf", 0.0f);
        setByName (fil4, "Highshelf", 0.0f);
        setByName (fil4, "Highpass", 0.0f);
        setByName (fil4, "Lowpass", 1.0f);
        setByName (fil4, "Lowpass Frequency", 2000.0f);
    });
}
BENCHMARK (BM_Eq_Fil4_LowPass);

static void BM_Eq_MultiBand (benchmark::State& state) { runInternal (state, MultiBandEQProcessor::multiBandType); }
BENCHMARK (BM_Eq_MultiBand);

static void BM_Eq_ZamEQ2_x2 (benchmark::State& state) { runPeers (state, "urn:zamaudio:ZamEQ2", 2); }
BENCHMARK (BM_Eq_ZamEQ2_x2);

static void BM_Eq_Graphic (benchmark::State& state) { runInternal (state, GraphicEQProcessor::graphicEQType); }
BENCHMARK (BM_Eq_Graphic);

static void BM_Eq_ZamGEQ31_x2 (benchmark::State& state) { runPeers (state, "urn:zamaudio:ZamGEQ31", 2); }
BENCHMARK (BM_Eq_ZamGEQ31_x2);
