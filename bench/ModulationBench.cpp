#include "BenchHelpers.h"
#include "BlockTiming.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"

// The modulation effects beside their Debian peers hosted through JUCE's LV2 format in the same
// run, each processing stereo noise in blocks of 256 at 48 kHz while the transport plays. Our aim:
// at most the peer's cost.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void runInternal (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp = {})
{
    runInternalEffect (state, type, setUp, sampleRate, blockSize);
}

/** A Debian LV2 plug-in by its URI; the set-up may move its controls by name. */
void runPeer (benchmark::State& state, const juce::String& uri, const juce::String& package,
              const std::function<void (juce::AudioPluginInstance&)>& setUp = {})
{
    runLv2Peers (state, { uri }, package, sampleRate, blockSize, setUp);
}

const juce::String calf = "http://calf.sourceforge.net/plugins/";
}   // namespace

static void BM_Modulation_Chorus (benchmark::State& s) { runInternal (s, ChorusProcessor::typeCode); }
BENCHMARK (BM_Modulation_Chorus);
static void BM_Modulation_CalfMultiChorus (benchmark::State& s) { runPeer (s, calf + "MultiChorus", "calf-plugins"); }
BENCHMARK (BM_Modulation_CalfMultiChorus);

static void BM_Modulation_Flanger (benchmark::State& s) { runInternal (s, FlangerProcessor::typeCode); }
BENCHMARK (BM_Modulation_Flanger);
static void BM_Modulation_CalfFlanger (benchmark::State& s) { runPeer (s, calf + "Flanger", "calf-plugins"); }
BENCHMARK (BM_Modulation_CalfFlanger);

static void BM_Modulation_Reverb (benchmark::State& s) { runInternal (s, ReverbProcessor::typeCode); }
BENCHMARK (BM_Modulation_Reverb);
// An engine alone as the reverb drives it (wet only, tuned for the rate): the floor of its cost.
template <typename Engine>
static void runReverbEngine (benchmark::State& s)
{
    Engine engine;
    typename Engine::Parameters p;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    engine.setParameters (p);
    engine.setSampleRate (sampleRate);
    const auto input = benchNoise (2, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    timeEachBlock (
        s,
        [&] {
            const juce::ScopedNoDenormals noDenormals;
            buffer.makeCopyOf (input, true);
            engine.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        },
        [&] { benchmark::DoNotOptimize (buffer.getReadPointer (0)); });
    reportRealTimeFraction (s, blockSize, sampleRate);
}
// juce::Reverb, which ours replaces with the same output.
static void BM_Modulation_ReverbEngineAlone (benchmark::State& s) { runReverbEngine<juce::Reverb> (s); }
BENCHMARK (BM_Modulation_ReverbEngineAlone);
static void BM_Modulation_ReverbEngineOwn (benchmark::State& s) { runReverbEngine<ReverbEngine> (s); }
BENCHMARK (BM_Modulation_ReverbEngineOwn);
static void BM_Modulation_DragonflyPlate (benchmark::State& s) { runPeer (s, "urn:dragonfly:plate", "dragonfly-reverb-lv2"); }
BENCHMARK (BM_Modulation_DragonflyPlate);
static void BM_Modulation_CalfReverb (benchmark::State& s) { runPeer (s, calf + "Reverb", "calf-plugins"); }
BENCHMARK (BM_Modulation_CalfReverb);

static void BM_Modulation_RingModAllStages (benchmark::State& s)
{
    runInternal (s, RingModProcessor::typeCode, [] (InternalPlugin& e) {
        for (int index : { (int) RingModProcessor::flangerEnableIndex, (int) RingModProcessor::chorusEnableIndex, (int) RingModProcessor::filterEnableIndex })
            e.getControlParameter (index)->updateValue (1.0f, false, 0.0);
    });
}
BENCHMARK (BM_Modulation_RingModAllStages);
static void BM_Modulation_CalfRingModulator (benchmark::State& s) { runPeer (s, calf + "RingModulator", "calf-plugins"); }
BENCHMARK (BM_Modulation_CalfRingModulator);

static void BM_Modulation_Tremolo (benchmark::State& s) { runInternal (s, TremoloProcessor::typeCode); }
BENCHMARK (BM_Modulation_Tremolo);
static void BM_Modulation_CalfPulsator (benchmark::State& s) { runPeer (s, calf + "Pulsator", "calf-plugins"); }
BENCHMARK (BM_Modulation_CalfPulsator);

static void BM_Modulation_Vibrato (benchmark::State& s) { runInternal (s, VibratoProcessor::typeCode); }
BENCHMARK (BM_Modulation_Vibrato);
// One voice without dry signal is the multi-chorus's vibrato.
static void BM_Modulation_CalfMultiChorusOneVoiceWet (benchmark::State& s)
{
    runPeer (s, calf + "MultiChorus", "calf-plugins", [] (juce::AudioPluginInstance& p) {
        setPeerParameter (p, "Voices", 0.0f);
        setPeerParameter (p, "Dry", 0.0f);
    });
}
BENCHMARK (BM_Modulation_CalfMultiChorusOneVoiceWet);
