#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/time/CopyFromCircularBuffer.h"
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/LfoDrivenEffect.h"
#include "parameters/ParameterSetup.h"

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
    for (auto* stage : { &lowSplit[0], &lowSplit[1], &dryAllpassLow })
        stage->design (lowHz, rate);
    for (auto* stage : { &highSplit[0], &highSplit[1], &lowAllpass, &dryAllpassHigh })
        stage->design (highHz, rate);

    const int longest = CompressorProcessor::latencyFor (CompressorProcessor::maxLookaheadMs, rate);
    for (auto* d : { &bandDelays[0], &bandDelays[1], &bandDelays[2], &dryDelay })
        d->prepare (2, longest + 1, block);

    const bool on = enabledParam.getValueObject()->value.load() != 0.0f;
    wetShare.reset (block);
    wetShare.setCurrentAndTargetValue (on ? ParameterSetup::valueOf (*getMidiParam (0)) / 100.0f : 0.0f);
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
/** A stage's low, band and high outputs for one sample. */
struct StageOut
{
    float low, band, high;
    /** The stage as an all-pass. */
    float allpass (float R2) const noexcept { return low - R2 * band + high; }
};

/** One sample through a stage whose state the caller holds: JUCE's arithmetic, in its order. */
inline StageOut runStage (float x, float g, float R2, float h, float& s1, float& s2) noexcept
{
    const float yH = (x - (R2 + g) * s1 - s2) * h;
    const float yB = g * yH + s1;
    s1 = g * yH + yB;
    const float yL = g * yB + s2;
    s2 = g * yB + yL;
    return { yL, yB, yH };
}

/** A stage's coefficients and one channel's state, held in locals for a block. */
struct StageRun
{
    StageRun (float g_, float R2_, float h_, float& s1_, float& s2_) : g (g_), R2 (R2_), h (h_), s1 (s1_), s2 (s2_), a (s1_), b (s2_) {}
    ~StageRun()
    {
        s1 = a;
        s2 = b;
    }
    StageOut operator() (float x) noexcept { return runStage (x, g, R2, h, a, b); }

    const float g, R2, h;
    float &s1, &s2;
    float a, b;

    JUCE_DECLARE_NON_COPYABLE (StageRun)
};
}   // namespace

void MBandCompressorProcessor::splitBands (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    const auto stageFor = [] (CrossoverStage& s, int c) { return StageRun (s.g, s.R2, s.h, s.s1[(size_t) c], s.s2[(size_t) c]); };
    for (int c = 0; c < channels; ++c)
    {
        const float* in = buffer.getReadPointer (c);
        float* lo = bandBuffers[lowBand].getWritePointer (c);
        float* mid = bandBuffers[midBand].getWritePointer (c);
        float* hi = bandBuffers[highBand].getWritePointer (c);
        float* dry = dryPath.getWritePointer (c);
        auto low1 = stageFor (lowSplit[0], c), low2 = stageFor (lowSplit[1], c);
        auto high1 = stageFor (highSplit[0], c), high2 = stageFor (highSplit[1], c);
        auto lowAp = stageFor (lowAllpass, c), dryLow = stageFor (dryAllpassLow, c), dryHigh = stageFor (dryAllpassHigh, c);
        const float lowR2 = lowSplit[0].R2, highR2 = highSplit[0].R2;
        for (int i = 0; i < n; ++i)
        {
            // Each crossover's low side is its second stage's low output; its high side the first
            // stage's all-pass less that.
            const float x = in[i];
            const auto a = low1 (x);
            const float below = low2 (a.low).low;
            const float above = a.allpass (lowR2) - below;
            lo[i] = lowAp (below).allpass (highR2);
            const auto b = high1 (above);
            const float midPart = high2 (b.low).low;
            mid[i] = midPart;
            hi[i] = b.allpass (highR2) - midPart;
            dry[i] = dryHigh (dryLow (x).allpass (lowR2)).allpass (highR2);
        }
    }
}

void MBandCompressorProcessor::compressBands (int channels, int n, juce::MidiBuffer& midi) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        juce::AudioBuffer<float> band (bandBuffers[(size_t) b].getArrayOfWritePointers(), channels, n);
        compressorFor ((Band) b).processBlock (band, midi);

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
    CopyFromCircularBuffer (&block, &ring, (writePos - delay + length) % length, 1.0f, 1.0f, n);
    writePos = (writePos + n) % length;
}

void MBandCompressorProcessor::sumAndBlend (juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    const bool on = enabledParam.getValueObject()->value.load() != 0.0f;
    const float from = wetShare.getCurrentValue();
    wetShare.setTargetValue (on ? juce::jlimit (0.0f, 1.0f, ParameterSetup::valueOf (*getMidiParam (0)) / 100.0f) : 0.0f);
    const float to = wetShare.skip (n);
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
