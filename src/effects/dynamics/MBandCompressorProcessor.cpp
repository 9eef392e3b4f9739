#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/time/CopyFromCircularBuffer.h"
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/InvalidSamples.h"
#include "effects/time/LfoDrivenEffect.h"
#include "framework/KnobGlide.h"
#include "parameters/ParameterSetup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/** A parameter sharing the source's value object, named as the table names it. */
void addLinked (ParamList& list, const juce::String& name, MidiParam& source)
{
    auto* p = list.add (new MidiParam (source.id.isNotEmpty() ? source.id : juce::String ("invalid"), source));
    p->setName (name);
    p->linkToParam (&source, false);
}

constexpr CompressorProcessor::ParamIndex bandSources[MBandCompressorProcessor::paramsPerBand] = {
    CompressorProcessor::thresholdIndex,
    CompressorProcessor::ratioIndex,
    CompressorProcessor::attackIndex,
    CompressorProcessor::releaseIndex,
    CompressorProcessor::lookaheadIndex,
    CompressorProcessor::postGainIndex,
    CompressorProcessor::kneeIndex,
};
constexpr const char* bandNames[MBandCompressorProcessor::paramsPerBand] = { "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Gain", "Knee" };
}   // namespace

MBandCompressorProcessor::MBandCompressorProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = multibandType;
    for (auto* c : { &hiCompressor, &midCompressor, &loCompressor })
    {
        // The embedded effects are part of this effect's state; none loads a preset of its own.
        c->loadDefaultPreset = false;
        // The bands' detector equalisers are flat and no editor here reaches them.
        c->param (CompressorProcessor::enableEqIndex).updateValue (0.0f, false, 0.0);
    }
    bandEQ.loadDefaultPreset = false;
    for (auto& level : bandLevels)
        level = -100.0f;
    makeParameters();
    initParams();
}

MBandCompressorProcessor::~MBandCompressorProcessor() { stopBackgroundWork(); }

void MBandCompressorProcessor::makeParameters()
{
    for (auto* name : { "Lo Mix", "Mid Mix", "Hi Mix" })
        addLinked (params, name, *bandEQ.getMidiParam (0));

    for (auto [band, prefix] : { std::pair<Band, const char*> { lowBand, "Lo " }, { midBand, "Mid " }, { highBand, "Hi " } })
        for (int k = 0; k < paramsPerBand; ++k)
            addLinked (params, prefix + juce::String (bandNames[k]), compressorFor (band).param (bandSources[k]));
}

const juce::String MBandCompressorProcessor::getName() const { return "Multiband Compressor"; }

juce::Component* MBandCompressorProcessor::createNativeUI() { return new MBandCompressorUI (*this); }

CompressorProcessor& MBandCompressorProcessor::compressorFor (Band band) noexcept
{
    return band == lowBand ? loCompressor : band == midBand ? midCompressor
                                                            : hiCompressor;
}

void MBandCompressorProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Hosts hand a play head over per block and then null: both are passed on as they come.
    InternalPlugin::setPlayHead (newPlayHead);
    for (auto* c : { &hiCompressor, &midCompressor, &loCompressor })
        c->setPlayHead (newPlayHead);
    bandEQ.setPlayHead (newPlayHead);
}

int MBandCompressorProcessor::currentLatency() noexcept
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    int latency = 0;
    for (auto* c : { &hiCompressor, &midCompressor, &loCompressor })
        latency = juce::jmax (latency, CompressorProcessor::latencyFor (ParameterSetup::valueOf (c->param (CompressorProcessor::lookaheadIndex)), rate));
    return latency;
}

void MBandCompressorProcessor::reportLatency (int samples)
{
    reportedLatency.store (samples, std::memory_order_relaxed);
    setLatencySamples (samples);
}

//==============================================================================
void MBandCompressorProcessor::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    const int block = juce::jmax (1, maxBlockSize);
    for (auto& b : bandBuffers)
        b.setSize (2, block, false, true, false);
    dryPath.setSize (2, block, false, true, false);

    for (auto* c : { &hiCompressor, &midCompressor, &loCompressor })
    {
        c->prepareToPlay (sampleRate, block);
        LfoDrivenEffect::startAtSettledLevels (*c);
    }
    bandEQ.prepareToPlay (sampleRate, block);
    LfoDrivenEffect::startAtSettledLevels (*this);

    const double rate = getSampleRate();
    const float lowHz = juce::jmin (lowCrossoverHz, (float) rate * 0.45f), highHz = juce::jmin (highCrossoverHz, (float) rate * 0.45f);
    for (auto* stage : { &lowSplit[0], &lowSplit[1] })
        stage->design (lowHz, rate);
    for (auto* stage : { &highSplit[0], &highSplit[1], &lowAllpass, &dryAllpass })
        stage->design (highHz, rate);

    const int longest = CompressorProcessor::latencyFor (CompressorProcessor::maxLookaheadMs, rate);
    for (auto* d : { &bandDelays[0], &bandDelays[1], &bandDelays[2], &dryDelay })
        d->prepare (2, longest + 1, block);

    const bool on = enabledParam.getValueObject()->value.load() != 0.0f;
    KnobGlide::start (wetShare, sampleRate, on ? ParameterSetup::valueOf (*getMidiParam (0)) / 100.0f : 0.0f);
    reportLatency (currentLatency());
    prepared = true;
}

//==============================================================================
void MBandCompressorProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (! prepared || n == 0 || channels == 0 || n > dryPath.getNumSamples())
        return;

    // The crossovers and the band detectors carry their state on: one NaN or infinity would
    // stay in them for good, so a block holding one is played as silence.
    if (holdsInvalidSamples (buffer, channels, n))
        for (int c = 0; c < channels; ++c)
            buffer.clear (c, 0, n);

    const int latency = currentLatency();
    requestLatencyIfChanged (latency);
    splitBands (buffer, channels, n);
    compressBands (channels, n, midi);
    alignBands (channels, n, latency);
    sumAndBlend (buffer, channels, n);
}

void MBandCompressorProcessor::requestLatencyIfChanged (int latency) noexcept
{
    // Host automation reaches no listener: the block notices a new lookahead itself.
    if (latency != reportedLatency.load (std::memory_order_relaxed))
        messageThreadWork.requestDeferredWork();
}

void MBandCompressorProcessor::CrossoverStage::design (float hz, double rate) noexcept
{
    g = (float) std::tan (juce::MathConstants<double>::pi * hz / rate);
    R2 = (float) std::sqrt (2.0);
    h = (float) (1.0 / (1.0 + R2 * g + g * g));
    s1 = {};
    s2 = {};
}

namespace
{
#if defined(__SSE2__)
/** Four lanes of one SSE register, with the arithmetic the stage needs: lane by lane it rounds
    as the scalar code does, so the split is the same whichever runs it. */
struct Quad
{
    __m128 v;
    static Quad splat (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Quad load (const std::array<float, 4>& a) noexcept { return { _mm_loadu_ps (a.data()) }; }
    void store (std::array<float, 4>& a) const noexcept { _mm_storeu_ps (a.data(), v); }
    template <int lane>
    float get() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane))); }
    friend Quad operator+ (Quad a, Quad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Quad operator- (Quad a, Quad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Quad operator* (Quad a, Quad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
};
#endif

/** A stage's low, band and high outputs for one sample. */
template <typename T>
struct StageOut
{
    T low, band, high;
    /** The stage as an all-pass. */
    T allpass (T R2) const noexcept { return low - R2 * band + high; }
};

/** A stage's coefficients, in the form the sample loop uses: R2 + g is formed once, as JUCE
    forms it at every sample, to the same value. */
template <typename T>
struct StageCoefficients
{
    T g, R2, R2plusG, h;
};

/** One sample through a stage whose state the caller holds: JUCE's arithmetic, in its order. */
template <typename T>
inline StageOut<T> runStage (T x, const StageCoefficients<T>& k, T& s1, T& s2) noexcept
{
    const T yH = (x - k.R2plusG * s1 - s2) * k.h;
    const T yB = k.g * yH + s1;
    s1 = k.g * yH + yB;
    const T yL = k.g * yB + s2;
    s2 = k.g * yB + yL;
    return { yL, yB, yH };
}
}   // namespace

// The stages meet in this order at each sample: the lower crossover's two stages on the input;
// its high side, the input all-passed less its low side; then at the upper crossover's frequency
// the low band's all-pass beside the upper crossover's first stage, and the dry path's all-pass
// beside its second. The dry path's lower all-pass would be the lower crossover's first stage
// over again (the same coefficients, input and start), so that stage's all-pass serves it.
#if defined(__SSE2__)
void MBandCompressorProcessor::splitBands (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    // Both channels run in one register; the four stages at the upper frequency run two per
    // register, each beside one it does not wait on.
    const auto coefficients = [] (const CrossoverStage& s) {
        return StageCoefficients<Quad> { Quad::splat (s.g), Quad::splat (s.R2), Quad::splat (s.R2 + s.g), Quad::splat (s.h) };
    };
    // Each pair of registers holds the two states of a stage (or two) for both channels.
    struct Held
    {
        Quad s1, s2;
    };
    const auto hold = [] (const CrossoverStage& a, const CrossoverStage& b) {
        return Held { Quad::load ({ a.s1[0], a.s1[1], b.s1[0], b.s1[1] }), Quad::load ({ a.s2[0], a.s2[1], b.s2[0], b.s2[1] }) };
    };
    const auto lowK = coefficients (lowSplit[0]), highK = coefficients (highSplit[0]);
    // The lower stages' lanes 2 and 3 run on silence and are never kept.
    auto low1 = hold (lowSplit[0], lowSplit[0]), low2 = hold (lowSplit[1], lowSplit[1]);
    auto lowApAndHigh1 = hold (lowAllpass, highSplit[0]), dryAndHigh2 = hold (dryAllpass, highSplit[1]);

    // A mono block runs its channel in both lanes and keeps only the first lane's state.
    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = buffer.getReadPointer (channels > 1 ? 1 : 0);
    float* lo0 = bandBuffers[lowBand].getWritePointer (0);
    float* lo1 = bandBuffers[lowBand].getWritePointer (1);
    float* mid0 = bandBuffers[midBand].getWritePointer (0);
    float* mid1 = bandBuffers[midBand].getWritePointer (1);
    float* hi0 = bandBuffers[highBand].getWritePointer (0);
    float* hi1 = bandBuffers[highBand].getWritePointer (1);
    float* dry0 = dryPath.getWritePointer (0);
    float* dry1 = dryPath.getWritePointer (1);
    const Quad R2 = lowK.R2;
    for (int i = 0; i < n; ++i)
    {
        const Quad x { _mm_unpacklo_ps (_mm_load_ss (in0 + i), _mm_load_ss (in1 + i)) };
        const auto a = runStage (x, lowK, low1.s1, low1.s2);
        const Quad inputAllpassed = a.allpass (R2);
        const Quad below = runStage (a.low, lowK, low2.s1, low2.s2).low;
        const Quad above = inputAllpassed - below;
        // Lanes 0, 1: the low band's all-pass; 2, 3: the upper crossover's first stage.
        const auto b = runStage (Quad { _mm_movelh_ps (below.v, above.v) }, highK, lowApAndHigh1.s1, lowApAndHigh1.s2);
        const Quad bAllpassed = b.allpass (R2);
        // Lanes 0, 1: the dry path's upper all-pass; 2, 3: the upper crossover's second stage.
        const auto c = runStage (Quad { _mm_shuffle_ps (inputAllpassed.v, b.low.v, _MM_SHUFFLE (3, 2, 1, 0)) }, highK, dryAndHigh2.s1, dryAndHigh2.s2);
        const Quad dry = c.allpass (R2);
        const Quad high = bAllpassed - c.low;

        lo0[i] = bAllpassed.get<0>();
        lo1[i] = bAllpassed.get<1>();
        mid0[i] = c.low.get<2>();
        mid1[i] = c.low.get<3>();
        hi0[i] = high.get<2>();
        hi1[i] = high.get<3>();
        dry0[i] = dry.get<0>();
        dry1[i] = dry.get<1>();
    }

    const auto keep = [channels] (const Held& held, CrossoverStage& first, CrossoverStage* second) {
        std::array<float, 4> s1, s2;
        held.s1.store (s1);
        held.s2.store (s2);
        for (int c = 0; c < channels; ++c)
        {
            first.s1[(size_t) c] = s1[(size_t) c];
            first.s2[(size_t) c] = s2[(size_t) c];
            if (second != nullptr)
            {
                second->s1[(size_t) c] = s1[(size_t) c + 2];
                second->s2[(size_t) c] = s2[(size_t) c + 2];
            }
        }
    };
    keep (low1, lowSplit[0], nullptr);
    keep (low2, lowSplit[1], nullptr);
    keep (lowApAndHigh1, lowAllpass, &highSplit[0]);
    keep (dryAndHigh2, dryAllpass, &highSplit[1]);
}
#else
void MBandCompressorProcessor::splitBands (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const auto coefficients = [] (const CrossoverStage& s) { return StageCoefficients<float> { s.g, s.R2, s.R2 + s.g, s.h }; };
        const auto lowK = coefficients (lowSplit[0]), highK = coefficients (highSplit[0]);
        const auto state = [c] (CrossoverStage& s) { return std::pair<float, float> { s.s1[(size_t) c], s.s2[(size_t) c] }; };
        auto [low1a, low1b] = state (lowSplit[0]);
        auto [low2a, low2b] = state (lowSplit[1]);
        auto [lowApA, lowApB] = state (lowAllpass);
        auto [high1a, high1b] = state (highSplit[0]);
        auto [high2a, high2b] = state (highSplit[1]);
        auto [dryA, dryB] = state (dryAllpass);
        const float* in = buffer.getReadPointer (c);
        float* lo = bandBuffers[lowBand].getWritePointer (c);
        float* mid = bandBuffers[midBand].getWritePointer (c);
        float* hi = bandBuffers[highBand].getWritePointer (c);
        float* dry = dryPath.getWritePointer (c);
        const float R2 = lowK.R2;
        for (int i = 0; i < n; ++i)
        {
            const auto a = runStage (in[i], lowK, low1a, low1b);
            const float inputAllpassed = a.allpass (R2);
            const float below = runStage (a.low, lowK, low2a, low2b).low;
            const float above = inputAllpassed - below;
            lo[i] = runStage (below, highK, lowApA, lowApB).allpass (R2);
            const auto b = runStage (above, highK, high1a, high1b);
            const float midPart = runStage (b.low, highK, high2a, high2b).low;
            mid[i] = midPart;
            hi[i] = b.allpass (R2) - midPart;
            dry[i] = runStage (inputAllpassed, highK, dryA, dryB).allpass (R2);
        }
        const auto keep = [c] (CrossoverStage& s, float a, float b) {
            s.s1[(size_t) c] = a;
            s.s2[(size_t) c] = b;
        };
        keep (lowSplit[0], low1a, low1b);
        keep (lowSplit[1], low2a, low2b);
        keep (lowAllpass, lowApA, lowApB);
        keep (highSplit[0], high1a, high1b);
        keep (highSplit[1], high2a, high2b);
        keep (dryAllpass, dryA, dryB);
    }
}
#endif

void MBandCompressorProcessor::compressBands (int channels, int n, juce::MidiBuffer& midi) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        juce::AudioBuffer<float> band (bandBuffers[(size_t) b].getArrayOfWritePointers(), channels, n);
        compressorFor ((Band) b).processEmbedded (band, midi);

        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += DynamicsScale::blockRMS (band.getReadPointer (c), n);
        bandLevels[(size_t) b].store (DynamicsScale::toDecibels (sum / (float) channels), std::memory_order_relaxed);
    }
}

void MBandCompressorProcessor::alignBands (int channels, int n, int latency) noexcept
{
    // Each compressor delays its band by its own lookahead: the rest of the latency comes here.
    const double rate = getSampleRate();
    for (int b = 0; b < numBands; ++b)
    {
        const int own = CompressorProcessor::latencyFor (ParameterSetup::valueOf (compressorFor ((Band) b).param (CompressorProcessor::lookaheadIndex)), rate);
        juce::AudioBuffer<float> band (bandBuffers[(size_t) b].getArrayOfWritePointers(), channels, n);
        bandDelays[(size_t) b].process (band, juce::jmax (0, latency - own));
    }
    juce::AudioBuffer<float> dry (dryPath.getArrayOfWritePointers(), channels, n);
    dryDelay.process (dry, latency);
}

void MBandCompressorProcessor::Delay::prepare (int channels, int maxDelay, int maxBlock)
{
    ring.setSize (channels, maxDelay + maxBlock + 1);
    ring.clear();
    writePos = 0;
}

void MBandCompressorProcessor::Delay::process (juce::AudioBuffer<float>& block, int delay) noexcept
{
    // The block goes in behind the recent input; what comes out is the input of delay samples ago,
    // for every sample alike, as a delay line read after each write.
    const int length = ring.getNumSamples(), n = block.getNumSamples();
    if (length <= n)
        return;
    delay = juce::jlimit (0, length - n, delay);
    CopyToCircularBuffer (&ring, writePos, &block, 1.0f, 1.0f, n);
    // No delay reads back the block as it is; the ring still keeps it for a longer one later.
    if (delay > 0)
        CopyFromCircularBuffer (&block, &ring, (writePos - delay + length) % length, 1.0f, 1.0f, n);
    writePos = (writePos + n) % length;
}

void MBandCompressorProcessor::sumAndBlend (juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    const bool on = enabledParam.getValueObject()->value.load() != 0.0f;
    const auto [from, to] = KnobGlide::step (wetShare, on ? juce::jlimit (0.0f, 1.0f, ParameterSetup::valueOf (*getMidiParam (0)) / 100.0f) : 0.0f, n);
    const float step = (to - from) / (float) n;

    for (int c = 0; c < channels; ++c)
    {
        float* out = buffer.getWritePointer (c);
        const float* lo = bandBuffers[lowBand].getReadPointer (c);
        const float* mid = bandBuffers[midBand].getReadPointer (c);
        const float* hi = bandBuffers[highBand].getReadPointer (c);
        const float* dry = dryPath.getReadPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float w = from + step * (float) (i + 1);
            out[i] = dry[i] + w * (lo[i] + mid[i] + hi[i] - dry[i]);
        }
        // The start-of-playback fade blends from the dry copy: the delayed, all-passed input.
        if (c < dryBuffer.getNumChannels() && dryBuffer.getNumSamples() >= n)
            dryBuffer.copyFrom (c, 0, dryPath, c, 0, n);
    }
    buffer.setNotClear();
}
