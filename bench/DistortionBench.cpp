#include "BenchHelpers.h"
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/distortion/ChebyshevWaveShaper.h"
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/ZestroProcessor.h"

#include <functional>

// The distortion effects beside Debian's peers hosted through JUCE's LV2 format in the same run,
// stereo blocks of 256 samples at 48 kHz (mono peers twice, for the stereo pair). Our aim: at
// most the peer's cost.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Louder than the other effects' noise: distortion is heard near full scale.
constexpr float level = 0.4f;

void runInternal (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp)
{
    runInternalEffect (state, type, setUp, sampleRate, blockSize, level);
}

/** `copies` instances of the peer, one per channel when it is mono, set up by name. */
void runPeer (benchmark::State& state, const char* uri, const char* package, int copies,
              const std::function<void (juce::AudioPluginInstance&)>& setUp = {})
{
    runLv2Peers (state, std::vector<juce::String> ((size_t) copies, uri), package, sampleRate, blockSize, setUp, level);
}

void setNormalised (InternalPlugin& e, int index, float v)
{
    if (auto* p = e.getControlParameter (index))
        p->updateValue (v, false, 0.0);
}
}   // namespace

// The bit crusher at 8 bits, rate reduction 4, noise at -40 dB through its filter.
static void BM_Distortion_BitCrusher (benchmark::State& state)
{
    runInternal (state, BitCrusherProcessor::typeCode, [] (InternalPlugin& e) {
        auto& rate = *e.getControlParameter (BitCrusherProcessor::rateIndex);
        rate.updateValue (rate.toNormalised (4.0f), false, 0.0);
        auto& n = *e.getControlParameter (BitCrusherProcessor::noiseIndex);
        n.updateValue (n.toNormalised (-40.0f), false, 0.0);
    });
}
BENCHMARK (BM_Distortion_BitCrusher);

static void BM_Distortion_CalfCrusher (benchmark::State& state)
{
    runPeer (state, "http://calf.sourceforge.net/plugins/Crusher", "calf-plugins", 1);
}
BENCHMARK (BM_Distortion_CalfCrusher);

static void BM_Distortion_MdaDegrade (benchmark::State& state)
{
    runPeer (state, "http://drobilla.net/plugins/mda/Degrade", "mda-lv2", 1);
}
BENCHMARK (BM_Distortion_MdaDegrade);

// One order-3 shaper on a stereo block beside swh's Chebyshev distortion on each channel.
static void BM_Distortion_ChebyshevShaper3 (benchmark::State& state)
{
    ChebyshevWaveShaper shaper;
    shaper.setOrder (3);
    shaper.prepare (blockSize);
    const auto input = benchNoise (2, blockSize, level);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        shaper.processBlock (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize, sampleRate);
}
BENCHMARK (BM_Distortion_ChebyshevShaper3);

static void BM_Distortion_SwhChebstortion (benchmark::State& state)
{
    runPeer (state, "http://plugin.org.uk/swh-plugins/chebstortion", "swh-lv2", 2);
}
BENCHMARK (BM_Distortion_SwhChebstortion);

// The overdrive enabled with every "Dist" at 50 %.
static void BM_Distortion_Overdrive (benchmark::State& state)
{
    runInternal (state, OverdriveProcessor::typeCode, [] (InternalPlugin& e) {
        setNormalised (e, OverdriveProcessor::enabledIndex, 1.0f);
        for (int k = OverdriveProcessor::distBIndex; k <= OverdriveProcessor::distEIndex; ++k)
            setNormalised (e, k, 0.5f);
        setNormalised (e, OverdriveProcessor::fattenIndex, 0.3f);
    });
}
BENCHMARK (BM_Distortion_Overdrive);

static void BM_Distortion_ZamTubeTwice (benchmark::State& state)
{
    runPeer (state, "urn:zamaudio:ZamTube", "zam-plugins", 2);
}
BENCHMARK (BM_Distortion_ZamTubeTwice);

static void BM_Distortion_CalfSaturator (benchmark::State& state)
{
    runPeer (state, "http://calf.sourceforge.net/plugins/Saturator", "calf-plugins", 1);
}
BENCHMARK (BM_Distortion_CalfSaturator);

// Zestro with both switches on.
static void BM_Distortion_Zestro (benchmark::State& state)
{
    runInternal (state, ZestroProcessor::typeCode, [] (InternalPlugin& e) {
        setNormalised (e, ZestroProcessor::limiterIndex, 1.0f);
        setNormalised (e, ZestroProcessor::filterIndex, 1.0f);
    });
}
BENCHMARK (BM_Distortion_Zestro);
