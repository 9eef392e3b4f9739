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

void runInternal (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp = {})
{
    runInternalEffect (state, type, [&setUp] (InternalPlugin& effect) {
        effect.enabledParam.updateValue (1.0f, false, 0.0);
        if (setUp)
            setUp (effect);
    }, sampleRate, blockSize);
}

/** `count` instances of the peer side by side (one per channel when it is mono). */
void runPeers (benchmark::State& state, const char* uri, int count, const std::function<void (juce::AudioPluginInstance&)>& setUp = {})
{
    runLv2Peers (state, std::vector<juce::String> ((size_t) count, uri), "x42-plugins or zam-plugins", sampleRate, blockSize, setUp);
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
            setPeerParameterInUnits (fil4, "Section " + juce::String (i), 0.0f);
        setPeerParameterInUnits (fil4, "Lowshelf", 0.0f);
        setPeerParameterInUnits (fil4, "Highshelf", 0.0f);
        setPeerParameterInUnits (fil4, "Highpass", 0.0f);
        setPeerParameterInUnits (fil4, "Lowpass", 1.0f);
        setPeerParameterInUnits (fil4, "Lowpass Frequency", 2000.0f);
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

// At 0 dB the peer skips its bands' filters; ours always filters, its sum at 0 dB not being flat.
// Every band one decibel up makes both filter with all their bands.
static void BM_Eq_Graphic_Boosted (benchmark::State& state)
{
    runInternal (state, GraphicEQProcessor::graphicEQType, [] (InternalPlugin& effect) {
        for (int i = 0; i < GraphicEQProcessor::bandCount; ++i)
            effect.getControlParameter (GraphicEQProcessor::firstBandIndex + i)->setParamValue (1.0f);
    });
}
BENCHMARK (BM_Eq_Graphic_Boosted);

static void BM_Eq_ZamGEQ31_x2_Boosted (benchmark::State& state)
{
    runPeers (state, "urn:zamaudio:ZamGEQ31", 2, [] (juce::AudioPluginInstance& geq) {
        for (auto* p : geq.getParameters())
            if (p->getName (100).endsWith ("Hz"))
                p->setValue (p->getValueForText ("1"));
    });
}
BENCHMARK (BM_Eq_ZamGEQ31_x2_Boosted);
