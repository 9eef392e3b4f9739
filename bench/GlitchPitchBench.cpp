#include "BenchHelpers.h"
#include "effects/eq/Vocoder.h"
#include "effects/time/GlitchProcessor.h"
#include "effects/time/StutterProcessor.h"
#include <dlfcn.h>

// The stutter, the Glitch Machine and the vocoder on stereo blocks of 256 samples at 48 kHz
// while the shared transport plays, beside Debian's nearest LV2 jobs: MDA RePsycho! and
// ZamGrains for the stutter, Rubber Band Mono and swh's Higher Quality Pitch Scaler for the
// vocoder. Our aim: at most the peer's cost. The Glitch Machine has no peer: every step glitches.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void runInternal (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp)
{
    runInternalEffect (state, type, setUp, sampleRate, blockSize);
}

void runPeer (benchmark::State& state, const char* uri, const char* package, const std::function<void (juce::AudioPluginInstance&)>& setUp = {})
{
    runLv2Peers (state, { uri }, package, sampleRate, blockSize, setUp);
}
}   // namespace

static void BM_Glitch_Stutter (benchmark::State& state)
{
    runInternal (state, StutterProcessor::typeCode, [] (InternalPlugin& fx) {
        // A moving, transposed grain: the resampler and the fader both work.
        auto& s = dynamic_cast<StutterProcessor&> (fx);
        s.params[StutterProcessor::freqIndex]->updateValue (0.75f, false, 0.0);
        s.params[StutterProcessor::moveIndex]->updateValue (0.6f, false, 0.0);
    });
}
BENCHMARK (BM_Glitch_Stutter);

namespace
{
/** An internal effect that does nothing in its own block: what every effect pays for the shared
    block callback (strips, working and dry copies, modulation, loading fade) before its own work. */
struct IdleEffect : InternalPlugin
{
    IdleEffect()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        initParams();
    }
    ~IdleEffect() override { stopBackgroundWork(); }
    const juce::String getName() const override { return "Idle"; }
    void releaseResources() override {}
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return nullptr; }
};
}   // namespace

// The floor under the stutter's figure: the shared block callback around an effect that does nothing.
static void BM_Glitch_IdleInternalEffect (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    IdleEffect effect;
    effect.isInEffectSlot = true;
    effect.prepareToPlay (sampleRate, blockSize);
    effect.setPlayHead (&effect.sharedData->playHead);
    runEffectBlocks (state, { &effect }, &effect.sharedData->playHead, sampleRate, blockSize);
}
BENCHMARK (BM_Glitch_IdleInternalEffect);

// The stutter at unity pitch with a still grain: the case most of its users hear.
static void BM_Glitch_StutterUnity (benchmark::State& state) { runInternal (state, StutterProcessor::typeCode, {}); }
BENCHMARK (BM_Glitch_StutterUnity);

static void BM_Glitch_RePsycho (benchmark::State& state) { runPeer (state, "http://drobilla.net/plugins/mda/RePsycho", "mda-lv2"); }
BENCHMARK (BM_Glitch_RePsycho);

static void BM_Glitch_ZamGrains (benchmark::State& state) { runPeer (state, "urn:zamaudio:ZamGrains", "zam-plugins"); }
BENCHMARK (BM_Glitch_ZamGrains);

static void BM_Glitch_GlitchMachineEveryChance (benchmark::State& state)
{
    runInternal (state, GlitchProcessor::typeCode, [] (InternalPlugin& fx) {
        auto& g = dynamic_cast<GlitchProcessor&> (fx);
        g.setSeed (3);
        for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
            g.sequence.setProbability (i, 1.0f);
    });
}
BENCHMARK (BM_Glitch_GlitchMachineEveryChance);

static void BM_Glitch_Vocoder (benchmark::State& state)
{
    runInternal (state, Vocoder::typeCode, [] (InternalPlugin& fx) { fx.params[Vocoder::shiftIndex]->updateValue (0.75f, false, 0.0); });
}
BENCHMARK (BM_Glitch_Vocoder);

static void BM_Glitch_RubberBandMono (benchmark::State& state)
{
    runPeer (state, "http://breakfastquay.com/rdf/lv2-rubberband#mono", "rubberband-lv2",
             [] (juce::AudioPluginInstance& p) { setPeerParameter (p, "Octave", 0.75f); });
}
BENCHMARK (BM_Glitch_RubberBandMono);

static void BM_Glitch_SwhPitchScaleHQ (benchmark::State& state)
{
    // Debian's build of this plug-in does not link FFTW itself.
    dlopen ("libfftw3f.so.3", RTLD_NOW | RTLD_GLOBAL);
    runPeer (state, "http://plugin.org.uk/swh-plugins/pitchScaleHQ", "swh-lv2",
             [] (juce::AudioPluginInstance& p) { setPeerParameter (p, "co-efficient", 0.5f); });
}
BENCHMARK (BM_Glitch_SwhPitchScaleHQ);
