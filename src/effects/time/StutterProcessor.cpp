#include "effects/time/StutterProcessor.h"
#include "effects/WideMix.h"
#include "effects/time/CopyFromCircularBuffer.h"
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/OctaveRead.h"
#include "effects/time/StutterUI.h"
#include "parameters/BarPosition.h"
#include "parameters/ParameterSetup.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace
{
// The longest grain either kind allows (half a bar, 500 ms), read at +24 semitones.
constexpr float longestRatio = 4.0f;
constexpr float refusedSample = 100.0f;

bool isBeatKind (const MidiParam& p) noexcept { return p.getValueObject()->qType.load() == beatQuantized; }

/** fmod (x, length) for x >= 0: below a few lengths by subtraction, which is exact here (an
    integer from a double below 2^52), so it gives the same value without the library's loop. */
double wrapInto (double x, int length) noexcept
{
    const double l = (double) length;
    if (x < 0.0 || x >= 4.0 * l)
        return std::fmod (x, l);
    while (x >= l)
        x -= l;
    return x;
}
}   // namespace

StutterProcessor::StutterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      exchange ([this] (int length) { return makeSet (length); })
{
    pluginType = typeCode;
    enabledParam.updateValue (1.0f, true, 0.0);

    auto* enabled = params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : juce::String ("invalid"), enabledParam));
    enabled->setName ("Enabled");
    params.add (new MidiParam (mixParam.id, mixParam));

    const auto addTime = [this] (const char* name, const char* shortName, BeatQuantizations::Beat beat) {
        auto* p = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setName (shortName);
        p->setUnits ("ms");
        p->setRange (0.01f, 500.0f);
        p->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.01f, 500.0f, 50.0f);
        p->getValueObject()->getActiveProps().currentRange.skew = p->getValueObject()->getActiveProps().fullRange.skew;
        juce::NormalisableRange<float> measures (1.0f / 256.0f, 0.5f);
        measures.skew = 0.3244863f;
        p->setQProps (beatQuantized, measures, 0);
        p->getValueObject()->setBeatQuant (beat);
        p->setParamValue (0.125f);
        ParameterSetup::setDefaultFromValue (*p, 0.125f);
        return p;
    };
    addTime ("Grain Length", "Size", BeatQuantizations::common);
    addTime ("Grain Window", "Window", BeatQuantizations::straight);

    auto* freq = params.add (new MidiParam ("Grain Freq", juce::NormalisableRange<float> (0.0f, 1.0f)));
    freq->setName ("Freq");
    {
        // Both free records first: the value 0 must survive until the pitch kind holds it.
        auto& free = freq->getValueObject()->getProps (unquantized);
        free.fullRange = free.currentRange = juce::NormalisableRange<float> (50.0f, 200.0f);
        free.units = "%";
    }
    freq->setQProps (pitchQuantized, juce::NormalisableRange<float> (-24.0f, 24.0f), 0);
    freq->getValueObject()->setPitchQuant (MusicalScales::semis);
    freq->setParamValue (0.0f);
    ParameterSetup::setDefaultFromValue (*freq, 0.0f);

    auto* move = params.add (new MidiParam ("Grain Move", juce::NormalisableRange<float> (0.0f, 1.0f)));
    move->setName ("Move");
    move->setUnits ("%");
    move->setRange (-4.0f, 4.0f);
    move->setQProps (beatQuantized, juce::NormalisableRange<float> (-4.0f, 4.0f, 0.0f, 0.25f, true), 0);
    move->getValueObject()->setBeatQuant (BeatQuantizations::common);
    move->setParamValue (0.0f);
    ParameterSetup::setDefaultFromValue (*move, 0.0f);

    for (auto [name, shortName] : { std::pair<const char*, const char*> { "Grain Position", "Position" }, { "Fade Length", "Fade" } })
    {
        auto* p = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setName (shortName);
        p->setUnits ("%");
        p->setRange (0.0f, 100.0f);
        p->setParamValue (0.0f);
    }

    params.add (new MidiParam ("Thru", thruNode.volume));
    params.add (new MidiParam ("Stutters", stutterNode.volume));

    gateGain.setCurrentAndTargetValue (1.0f);
    initParams();
}

StutterProcessor::~StutterProcessor() { stopBackgroundWork(); }

const juce::String StutterProcessor::getName() const { return "Stutter"; }

juce::Component* StutterProcessor::createNativeUI() { return new StutterUI (this); }

void StutterProcessor::loadScene (juce::ValueTree)
{
    auto& props = params[moveIndex]->getValueObject()->getActiveProps();
    params[moveIndex]->setRange (props.fullRange.start, props.fullRange.end);
}

//==============================================================================
int StutterProcessor::barLengthFor (const juce::AudioPlayHead::PositionInfo& info, double sampleRate) noexcept
{
    return juce::jmax (1, BarPosition::effectBarSamples (juce::Optional<juce::AudioPlayHead::PositionInfo> (info), sampleRate));
}

double StutterProcessor::barPositionOf (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    if (auto bpm = info.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;
    const int beats = info.getTimeSignature().hasValue()
                          ? juce::jlimit (BarPosition::effectMinBeats, BarPosition::effectMaxBeats, info.getTimeSignature()->numerator)
                          : BarPosition::effectMinBeats;
    const double ppq = info.getPpqPosition().orFallback (0.0);
    if (! std::isfinite (ppq))
        return 0.0;
    const double x = juce::jlimit (0.0, 1.0, std::fmod (ppq, (double) beats) / beats);
    return x >= 1.0 ? 0.0 : x;
}

float StutterProcessor::lengthInSamples (const MidiParam& p) const noexcept
{
    const float v = ParameterSetup::valueOf (p);
    if (isBeatKind (p))
        return v * (float) barLength.load();
    return v * (float) rate / 1000.0f;
}

float StutterProcessor::getRelGrainLength() const noexcept { return lengthInSamples (*params[lengthIndex]); }

float StutterProcessor::getWinLength() const noexcept { return juce::jmax (1.0f, lengthInSamples (*params[windowIndex])); }

float StutterProcessor::ratioForFreq (const MidiParam& freq) noexcept
{
    const float v = ParameterSetup::valueOf (freq);
    if (freq.getValueObject()->qType.load() == pitchQuantized)
        return semitonesToRatio (v);
    return juce::jlimit (0.01f, longestRatio, v / 100.0f);
}

float StutterProcessor::semitonesToRatio (float semitones) noexcept { return std::pow (2.0f, semitones / 12.0f); }

float StutterProcessor::blockRatio() noexcept
{
    // The block asks every time; the power is worked out again only when the pitch moves.
    const auto& freq = *params[freqIndex];
    if (freq.getValueObject()->qType.load() == pitchQuantized)
        return semitoneRatio.get (ParameterSetup::valueOf (freq), semitonesToRatio);
    return ratioForFreq (freq);
}

void StutterProcessor::setGate (bool on) noexcept
{
    gateOn.store (on);
    if (on)
        gateOpenRequested.store (true);
}

void StutterProcessor::parameterValueChanged (int index, float value)
{
    switch (index)
    {
        case enabledIndex:
            if (ParameterSetup::valueOf (liveParam) == 1.0f)
            {
                if (value == 1.0f)
                    requestedGrainStart.store (-1);
                else
                    gateOpenRequested.store (true);
                readResetRequested.store (true);
            }
            break;
        case freqIndex: pitchTarget.store (ratioForFreq (*params[freqIndex])); break;
        case positionIndex:
        {
            const int l = juce::jmax (1, barLength.load());
            requestedGrainStart.store (((int) ((float) l * params[positionIndex]->getValue())) % l);
            break;
        }
        case fadeIndex: rebuildRequested.store (true); break;
        default: break;
    }
}

//==============================================================================
BarBufferSet::Ptr StutterProcessor::makeSet (int length) const
{
    BarBufferSet::Ptr set = new BarBufferSet();
    set->barLength = length;
    const int grainCapacity = (int) std::ceil (longestRatio * juce::jmax ((float) (length / 2), 0.5f * (float) rate)) + 2;
    for (int size : { length, length, grainCapacity })
    {
        set->buffers.emplace_back (2, size);
        set->buffers.back().clear();
    }
    return set;
}

void StutterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlock = juce::jmax (1, blockSize);

    resampler.prepareToPlay ((int) rate);
    grainFilter = { resampler.getCoefficients(), {} };
    fader.setFadeLength ((int) (rate / 20.0), preparedBlock);
    tailSamplesLeft = 0;

    barLength = barLengthFor (sharedData->playHead.getPositionInfo(), rate);
    exchange.prepare (barLength.load());
    bars = exchange.acquire();
    grainLength = 0;
    grainStart = 0;
    readPosition = 0.0f;
    writePosition = 0;

    ratesCapacity = preparedBlock;
    rates.allocate ((size_t) ratesCapacity, true);
    blockSource.setSize (2, (int) std::ceil (longestRatio * (float) preparedBlock) + 4, false, true, false);
    stereoSource.allocate ((size_t) (2 * (blockSource.getNumSamples() + 2)), true);
    blockSource.clear();
    stutterBuffer.setSize (2, preparedBlock, false, true, false);
    stutterBuffer.clear();

    pitchRatio.reset ((int) std::floor (0.01 * rate));
    gateGain.reset ((int) std::floor (0.01 * rate));
    levelGain.reset ((int) std::floor (0.05 * rate));
    pitchRatio.setCurrentAndTargetValue (ratioForFreq (*params[freqIndex]));
    pitchTarget = pitchRatio.getTargetValue();
    gateGain.setCurrentAndTargetValue (1.0f);
    levelGain.setCurrentAndTargetValue (1.0f);

    thruNode.refreshIfNeeded();
    stutterNode.refreshIfNeeded();
}

//==============================================================================
void StutterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
        return;
    // The shared block callback has already turned denormals off around this call.
    const auto info = sharedData->playHead.getPositionInfo();
    const int total = juce::jmin (buffer.getNumSamples(), ratesCapacity);
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (total <= 0 || channels <= 0)
        return;

    // The half-bar bookkeeping assumes pieces shorter than half a bar.
    const int bar = barLengthFor (info, rate);
    const int piece = juce::jmax (1, juce::jmin (total, bar / 2));
    juce::AudioBuffer<float> view;
    for (int start = 0; start < total; start += piece)
    {
        const int n = juce::jmin (piece, total - start);
        float* chans[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (channels - 1, start) };
        view.setDataToReferTo (chans, channels, n);
        processPiece (view, info, bar, start);
    }
}

void StutterProcessor::takeRequests() noexcept
{
    // Plain loads first: most blocks find nothing posted and skip the locked exchanges.
    if (gateOpenRequested.load (std::memory_order_relaxed) && gateOpenRequested.exchange (false))
        gateGain.setTargetValue (1.0f);
    if (readResetRequested.load (std::memory_order_relaxed) && readResetRequested.exchange (false))
        readPosition = 0.0f;
    if (requestedGrainStart.load (std::memory_order_relaxed) != noRequest)
        if (const int position = requestedGrainStart.exchange (noRequest); position != noRequest)
            startGrain (position);
}

bool StutterProcessor::followBarSet (int wantedLength) noexcept
{
    auto* set = exchange.acquire();
    if (set != bars)
    {
        // A new bar: what was recorded is gone, and the grain with it.
        bars = set;
        grainLength = 0;
        readPosition = 0.0f;
        if (bars != nullptr)
            grainStart = grainStart.load() % juce::jmax (1, bars->barLength);
        rebuildRequested = true;
    }
    if (bars == nullptr || bars->barLength != wantedLength)
    {
        exchange.request (wantedLength);
        return false;
    }
    // Views read these; they need no fence of their own, and a full one per block costs.
    barLength.store (wantedLength, std::memory_order_release);
    return true;
}

void StutterProcessor::processPiece (juce::AudioBuffer<float>& block, const juce::AudioPlayHead::PositionInfo& info, int bar, int offset) noexcept
{
    const int n = block.getNumSamples();
    const bool barReady = followBarSet (bar);

    takeRequests();

    // Pitch.
    const float ratio = blockRatio();
    if (std::abs (pitchRatio.getTargetValue() - ratio) > 1.0e-6f)
        pitchRatio.setTargetValue (ratio);
    pitchTarget.store (ratio, std::memory_order_release);

    // The input's level is needed only to match the grains' level to it.
    const bool dynamics = dynamicsOn.load();
    const float inputLevel = dynamics ? blockLevel (block, n) : 0.0f;

    if (barReady)
    {
        if ((int) std::ceil (getRelGrainLength() * pitchRatio.getTargetValue()) + 1 != grainLength || rebuildRequested.load())
            rebuildGrain();
        writeInput (block, barPositionOf (info), offset);
    }

    thruNode.processAudio (block);

    stutterView.setDataToReferTo (stutterBuffer.getArrayOfWritePointers(), 2, n);
    const bool engaged = ParameterSetup::valueOf (*params[enabledIndex]) != 0.0f;
    if (engaged && barReady && grainLength > 0)
    {
        const float start = readPosition.load();
        const float frac = start - std::trunc (start);
        double sum = 0.0;
        bool steady = true;
        if (pitchRatio.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
            {
                rates[i] = pitchRatio.getNextValue();
                sum += rates[i];
                steady = steady && rates[i] == rates[0];
            }
        }
        else
        {
            // A float summed n times in double is exact, so the product is the same sum.
            rates[0] = rates[n - 1] = pitchRatio.getTargetValue();
            sum = (double) rates[0] * (double) n;
        }
        const int need = juce::jlimit (1, blockSource.getNumSamples(), (int) std::ceil (frac + sum) + 1);
        const float base = readPosition.load();
        const bool rebuilt = fillBlockSource (need);
        readGrain (n, frac, steady);
        lastRate = rates[n - 1];
        // A grain captured again during the copy is read from its beginning.
        readPosition.store (grainLength > 0 ? (float) wrapInto ((rebuilt ? 0.0 : (double) base) + sum, grainLength) : 0.0f, std::memory_order_release);
    }
    else
    {
        pitchRatio.skip (n);
        stutterView.clear();
    }

    // An empty ring adds nothing, and where it stands in the ring matters only to tails to come.
    if (tailSamplesLeft > 0)
    {
        fader.processFades (stutterView);
        tailSamplesLeft -= n;
    }

    if (gateOn.load())
        gateGain.applyGain (stutterView, n);
    else
        gateGain.skip (n);

    if (dynamics)
        matchLevel (inputLevel, n);

    stutterNode.processAudio (stutterView);

    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const int from = juce::jmin (c, 1);
        if (block.hasBeenCleared() || stutterView.hasBeenCleared())
            block.addFrom (c, 0, stutterView, from, 0, n);
        else
            WideMix::add (block.getWritePointer (c), stutterView.getReadPointer (from), n);
    }
}

float StutterProcessor::blockLevel (const juce::AudioBuffer<float>& b, int n) noexcept
{
    if (n <= 0 || b.getNumChannels() == 0 || b.hasBeenCleared())
        return 0.0f;
    const auto rms = [&] (int c) {
        double s = 0.0;
        const float* d = b.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            s += (double) d[i] * d[i];
        return (float) std::sqrt (s / n);
    };
    return b.getNumChannels() > 1 ? 0.5f * rms (0) + 0.5f * rms (1) : rms (0);
}

void StutterProcessor::writeInput (const juce::AudioBuffer<float>& block, double barPos, int offset) noexcept
{
    auto& history = bars->buffers[barHistoryBuffer];
    auto& halves = bars->buffers[lastHalvesBuffer];
    const int l = bars->barLength;
    const int n = block.getNumSamples();

    // The play head gives the block's start; a piece lies `offset` samples further into the bar.
    // A host's position is a running sum of block lengths in beats, which lands a hair below a
    // whole sample as often as on it: a millionth of a sample keeps such a block on its sample.
    const int start = (int) (barPos * l + 1.0e-6) + offset % l;
    if (n > 0 && block.getNumChannels() > 0)
        CopyToCircularBuffer (&history, start % l, &block, 1.0f, 1.0f, juce::jmin (n, l));
    const int write = (start + n) % l;
    writePosition.store (write, std::memory_order_release);

    const int half = l / 2;
    if (l > 1 && half > 0 && write % half < n)
    {
        const int from = write < n ? half : 0;
        for (int c = 0; c < 2; ++c)
            halves.copyFrom (c, from, history, c, from, half);
    }
}

void StutterProcessor::startGrain (int position) noexcept
{
    if (bars == nullptr)
        return;
    const int l = bars->barLength;
    const float g = getRelGrainLength();
    if ((float) (l / 256) >= g)
        return;

    const float span = g * pitchRatio.getTargetValue();
    const float w = getWinLength();
    if (position == -1)
        position = writePosition.load();
    position = ((position % l) + l) % l;

    const int current = grainStart.load();
    if (current <= position && position <= current + (int) span)
        return;

    const int window = juce::jmax (1, (int) w);
    const int offset = position % window;
    int start = position - offset;
    if ((float) offset / w > 0.8f)
        start = (start + window) % l;

    grainStart = start;
    params[positionIndex]->setValue ((float) start / (float) l);
    rebuildRequested = true;
    if (gateOn.load())
        gateGain.setTargetValue (0.0f);
}

void StutterProcessor::rebuildGrain() noexcept
{
    rebuildRequested = false;
    if (ParameterSetup::valueOf (*params[enabledIndex]) == 0.0f || bars == nullptr)
        return;

    auto& grain = bars->buffers[grainBufferIndex];
    if (readPosition.load() != 0.0f && grainLength > 0)
    {
        grainView.setDataToReferTo (grain.getArrayOfWritePointers(), 2, grainLength);
        fader.addFade (readPosition.load(), grainView, lastRate, 0.0f, 0);
        tailSamplesLeft = fader.getFadeLength();
    }
    readPosition = 0.0f;

    const float want = std::ceil (getRelGrainLength() * pitchRatio.getTargetValue()) + 1.0f;
    if (want <= 0.0f)
        return;
    grainLength = juce::jmin ((int) want, grain.getNumSamples());

    const int l = bars->barLength;
    const int start = grainStart.load() % l;
    const int write = writePosition.load();
    const bool written = write < start || write > (int) ((float) start + want);
    auto& source = written ? bars->buffers[barHistoryBuffer] : bars->buffers[lastHalvesBuffer];
    CopyFromCircularBuffer (&grain, &source, start, 1.0f, 1.0f, grainLength);

    // Fades of at least a millisecond, each at most half the grain.
    int fade = (int) (params[fadeIndex]->getValue() * want * 0.5f);
    fade = juce::jmin (juce::jmax (fade, (int) (rate / 1000.0)), grainLength / 2);
    if (fade > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* d = grain.getWritePointer (c);
            for (int i = 0; i < fade; ++i)
            {
                const float g = (float) i / (float) fade;
                d[i] *= g;
                d[grainLength - fade + i] *= 1.0f - g;
            }
        }
    }
}

bool StutterProcessor::fillBlockSource (int need) noexcept
{
    bool rebuilt = false;
    auto& grain = bars->buffers[grainBufferIndex];
    const float read = readPosition.load();
    int p = (int) (read < (float) grainLength ? read : std::fmod (read, (float) grainLength));
    if (p + need <= grainLength)
    {
        // The block reads within one pass of the grain: it reads the grain where it lies.
        grainSource[0] = grain.getReadPointer (0, p);
        grainSource[1] = grain.getReadPointer (1, p);
        return false;
    }
    grainSource[0] = blockSource.getReadPointer (0);
    grainSource[1] = blockSource.getReadPointer (1);
    const auto& move = *params[moveIndex];
    for (int i = 0; i < need;)
    {
        if (p >= grainLength)
        {
            const float m = ParameterSetup::valueOf (move);
            if (m != 0.0f)
            {
                if (isBeatKind (move))
                {
                    const int l = bars->barLength;
                    const float gl = ParameterSetup::valueOf (*params[lengthIndex]);
                    grainStart = (int) std::fmod ((double) grainStart.load() + (double) m * gl * l + l, (double) l);
                }
                rebuildGrain();
                rebuilt = true;
                if (grainLength <= 0)
                    break;
            }
            p = 0;
        }
        const int part = juce::jmin (need - i, grainLength - p);
        for (int c = 0; c < 2; ++c)
            blockSource.copyFrom (c, i, grain, c, p, part);
        i += part;
        p += part;
    }
    return rebuilt;
}

void StutterProcessor::refreshResampler (float r) noexcept
{
    if (std::abs (resampler.ratio - r) >= 0.005f && std::abs (r) >= 0.01f)
    {
        resampler.refreshCoefficients (std::abs (r));
        grainFilter.coefficients = resampler.getCoefficients();
    }
}

float StutterProcessor::GrainFilter::step (const std::array<float, 3>& c, float& s, float x) noexcept
{
    // The resampler's first-order low-pass, in its own arithmetic order.
    const float y = c[0] * x + s;
    s = c[1] * x - c[2] * y;
    return y;
}

float StutterProcessor::GrainFilter::process (int channel, float x) noexcept { return step (coefficients, state[(size_t) channel], x); }

void StutterProcessor::GrainFilter::runPair (float* left, float* right, int from, int to) noexcept
{
    // Two samples per turn: the state two samples on comes straight from the state now, so the
    // chain of dependent steps is one multiply and one add per pair instead of three steps per
    // sample; the odd sample's state branches off it. Local copies keep the states out of memory.
    // The channels are interleaved: sample k of either lies 2k on from its pointer.
    const auto c = coefficients;
    float* io[2] = { left, right };
    auto s = state;
    if (to < from)
        return;

    const float g = c[1] - c[2] * c[0], p = -c[2], pg = p * g, pp = p * p;
    int k = from;
    for (; k < to; k += 2)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* x = io[ch] + 2 * k;
            const float x0 = x[0], x1 = x[2];
            const float s1 = g * x0 + p * s[ch];
            x[0] = c[0] * x0 + s[ch];
            x[2] = c[0] * x1 + s1;
            s[ch] = (g * x1 + pg * x0) + pp * s[ch];
        }
    if (k == to)
        for (size_t ch = 0; ch < 2; ++ch)
            io[ch][2 * k] = step (c, s[ch], io[ch][2 * k]);
    state = s;
}

void StutterProcessor::readGrain (int n, float frac, bool steady) noexcept
{
    if (n <= 0)
        return;

    // At a steady rate the design cannot change within the block: a decimating read then
    // filters its source in one run and reads the pairs from it, and a read at the rate of 1
    // through a filter that passes everything is a plain interpolation.
    if (steady)
    {
        refreshResampler (rates[0]);
        if (resampler.ratio > 1.0001f && rates[0] > 0.0f)
        {
            readDecimating (n, frac);
            return;
        }
        if (rates[0] == 1.0f && passesEverything())
        {
            readAtUnity (n, frac);
            return;
        }
        // A steady block may hold its rate in rates[0] alone.
        std::fill (rates.get() + 1, rates.get() + n, rates[0]);
    }

    stutterView.clear();
    const int sourceLength = blockSource.getNumSamples();
    double q = frac;
    int nextUnused = (int) std::ceil (frac);

    for (int i = 0; i < n; ++i)
    {
        const float r = rates[i];
        refreshResampler (r);

        const float whole = (float) std::floor (q);
        float fraction = (float) q - whole;
        if (r < 0.0f)
            fraction = 1.0f - fraction;
        const int lo = juce::jlimit (0, sourceLength - 1, (int) whole);
        const int hi = (int) std::ceil (q);
        // Filtered samples are fed up to the one after the read position, so the pair
        // brackets it exactly as the unfiltered pair does.
        const int feedTo = (int) whole + 1;
        const bool decimating = resampler.ratio > 1.0001f;

        for (int c = 0; c < 2; ++c)
        {
            auto& pair = resampler.channelPairs[(size_t) c];
            const float* src = grainSource[c];
            if (decimating)
            {
                for (int k = nextUnused; k <= feedTo && k < sourceLength; ++k)
                {
                    const float x = resampler.filterEnabled ? grainFilter.process (c, src[k]) : src[k];
                    pair[0] = pair[1];
                    pair[1] = x;
                }
            }
            else if (hi < sourceLength)
            {
                pair[0] = src[lo];
                pair[1] = src[hi];
            }

            float y = pair[0] + fraction * (pair[1] - pair[0]);
            if (std::abs (y) > refusedSample || ! std::isfinite (y))
                y = 0.0f;
            if (resampler.filterEnabled && ! decimating)
            {
                y = grainFilter.process (c, y);
                if (std::abs (y) > refusedSample || ! std::isfinite (y))
                {
                    resetResampler();
                    y = 0.0f;
                }
            }
            stutterView.getWritePointer (c)[i] += y;
        }
        if (decimating)
            nextUnused = juce::jmax (nextUnused, feedTo + 1);
        resampler.readFraction = fraction;
        q += r;
    }
}

bool StutterProcessor::passesEverything() const noexcept
{
    // A filter of gain 1 and no memory leaves every sample as it is; with memory left from
    // another design its first output still carries it.
    if (! resampler.filterEnabled)
        return true;
    return grainFilter.coefficients == std::array<float, 3> { 1.0f, 0.0f, 0.0f } && grainFilter.state == std::array<float, 2> {};
}

namespace
{
float refusedToSilence (float y) noexcept
{
    // Too loud, infinite or not a number.
    return std::abs (y) <= refusedSample ? y : 0.0f;
}

/** refusedToSilence on four samples, with a mask instead of a branch. */
__m128 refusedToSilence (__m128 y) noexcept
{
    const __m128 limit = _mm_set1_ps (refusedSample), magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    return _mm_and_ps (y, _mm_cmple_ps (_mm_and_ps (y, magnitude), limit));
}

/** refusedToSilence over a run, four samples at a time. */
void refuseToSilence (float* d, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (d + i, refusedToSilence (_mm_loadu_ps (d + i)));
    for (; i < n; ++i)
        d[i] = refusedToSilence (d[i]);
}
}   // namespace

void StutterProcessor::readAtUnity (int n, float frac) noexcept
{
    // Output i reads between source samples i and i + 1 at the fraction the stepping read
    // would take: the position i + frac rounded to float, less i.
    const auto& src = grainSource;
    const int hi = frac > 0.0f ? n : n - 1;
    for (int c = 0; c < 2; ++c)
    {
        const float* s = src[c];
        float* out = stutterView.getWritePointer (c);
        if (frac == 0.0f)
        {
            std::copy (s, s + n, out);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float whole = (float) i;
                const float f = (frac + whole) - whole;
                out[i] = s[i] + f * (s[i + 1] - s[i]);
            }
        }
        refuseToSilence (out, n);
        resampler.channelPairs[(size_t) c] = { s[n - 1], s[hi] };
    }
    const float last = (float) (n - 1);
    resampler.readFraction = (frac + last) - last;
}

void StutterProcessor::filterIntoPairs (int first, int last) noexcept
{
    // Slot k + 1 of the interleaved run holds source sample k, filtered: a read pair is then one
    // four-float load. Before the first unused sample stand the last pair of the block before.
    const auto& before = resampler.channelPairs;
    float* out = stereoSource.get();
    out[2 * first] = before[0][1];
    out[2 * first + 1] = before[1][1];
    if (first > 0)
    {
        out[2 * first - 2] = before[0][0];
        out[2 * first - 1] = before[1][0];
    }

    const auto& src = grainSource;
    for (int k = first; k <= last; ++k)
    {
        out[2 * k + 2] = src[0][k];
        out[2 * k + 3] = src[1][k];
    }
    if (resampler.filterEnabled)
        grainFilter.runPair (out + 2, out + 3, first, last);
}

void StutterProcessor::readDecimating (int n, float frac) noexcept
{
    const int sourceLength = blockSource.getNumSamples();
    const double r = rates[0];
    if (r == 2.0 && resampler.filterEnabled && grainFilter.coefficients[2] == 0.0f && 2 * n <= sourceLength - 1)
    {
        readOctave (n, frac);
        return;
    }

    // Where each output reads: the newest source sample it needs and the fraction between it
    // and the one before. Each position straight from the block's start (the stepped sums are
    // exact, so these are the same), which leaves no chain from one output to the next.
    const auto readAt = [&] (int i, int& fed) {
        const double q = (double) frac + (double) i * r;
        const int whole = (int) q;   // q >= 0
        fed = juce::jmin (whole + 1, sourceLength - 1);
        return (float) q - (float) whole;
    };

    // Every source sample from the first unused one to the newest needed goes through the
    // low-pass once, in order.
    const int first = (int) std::ceil (frac);
    int last = 0;
    const float lastFraction = readAt (n - 1, last);
    filterIntoPairs (first, last);

    const float* pairs = stereoSource.get();
    float* out[2] = { stutterView.getWritePointer (0), stutterView.getWritePointer (1) };

    // Positions are monotonic, so the last read's index bounds every other: the clamp is then
    // never needed in the four-at-a-time run, which works the same sums in double lanes.
    int i = 0;
    if ((int) ((double) frac + (double) (n - 1) * r) + 1 <= sourceLength - 1)
    {
        const __m128d rate2 = _mm_set1_pd (r), start2 = _mm_set1_pd ((double) frac), four = _mm_set1_pd (4.0);
        __m128d ia = _mm_set_pd (1.0, 0.0), ib = _mm_set_pd (3.0, 2.0);
        alignas (16) int fed[4];
        for (; i + 4 <= n; i += 4)
        {
            const __m128d qa = _mm_add_pd (start2, _mm_mul_pd (ia, rate2)), qb = _mm_add_pd (start2, _mm_mul_pd (ib, rate2));
            const __m128i whole = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (qa), _mm_cvttpd_epi32 (qb));
            const __m128 f = _mm_sub_ps (_mm_movelh_ps (_mm_cvtpd_ps (qa), _mm_cvtpd_ps (qb)), _mm_cvtepi32_ps (whole));
            _mm_store_si128 (reinterpret_cast<__m128i*> (fed), _mm_add_epi32 (whole, _mm_set1_epi32 (1)));
            ia = _mm_add_pd (ia, four);
            ib = _mm_add_pd (ib, four);

            // Each load is one read's pair, both channels: { L[k-1], R[k-1], L[k], R[k] }.
            const __m128 a0 = _mm_loadu_ps (pairs + 2 * fed[0]), a1 = _mm_loadu_ps (pairs + 2 * fed[1]);
            const __m128 a2 = _mm_loadu_ps (pairs + 2 * fed[2]), a3 = _mm_loadu_ps (pairs + 2 * fed[3]);
            const __m128 lo01 = _mm_movelh_ps (a0, a1), hi01 = _mm_movehl_ps (a1, a0);
            const __m128 lo23 = _mm_movelh_ps (a2, a3), hi23 = _mm_movehl_ps (a3, a2);
            const __m128 y01 = _mm_add_ps (lo01, _mm_mul_ps (_mm_unpacklo_ps (f, f), _mm_sub_ps (hi01, lo01)));
            const __m128 y23 = _mm_add_ps (lo23, _mm_mul_ps (_mm_unpackhi_ps (f, f), _mm_sub_ps (hi23, lo23)));
            _mm_storeu_ps (out[0] + i, refusedToSilence (_mm_shuffle_ps (y01, y23, _MM_SHUFFLE (2, 0, 2, 0))));
            _mm_storeu_ps (out[1] + i, refusedToSilence (_mm_shuffle_ps (y01, y23, _MM_SHUFFLE (3, 1, 3, 1))));
        }
    }
    for (; i < n; ++i)
    {
        int fed = 0;
        const float f = readAt (i, fed);
        for (int c = 0; c < 2; ++c)
        {
            const float p0 = pairs[2 * fed + c], p1 = pairs[2 * fed + 2 + c];
            out[c][i] = refusedToSilence (p0 + f * (p1 - p0));
        }
    }

    for (int c = 0; c < 2; ++c)
        resampler.channelPairs[(size_t) c] = { pairs[2 * last + c], pairs[2 * last + 2 + c] };
    resampler.readFraction = lastFraction;
}

void StutterProcessor::readOctave (int n, float frac) noexcept
{
    // Output i reads between source samples 2i and 2i + 1 (frac < 1), each low-passed from its
    // input and the one before: no position sums, no gathers, and the filtered source is never
    // stored. The first output's pair may reach back to the block before, so it goes alone.
    const auto& c = grainFilter.coefficients;
    auto& s = grainFilter.state;
    const int first = (int) std::ceil (frac);
    const int last = 2 * n - 1;
    const auto& x = grainSource;
    float* out[2] = { stutterView.getWritePointer (0), stutterView.getWritePointer (1) };
    auto& pairs = resampler.channelPairs;

    const auto filtered = [&] (int ch, int k) {
        if (k == first - 1)
            return pairs[(size_t) ch][1];
        return c[0] * x[ch][k] + (k == first ? s[(size_t) ch] : c[1] * x[ch][k - 1]);
    };
    // The stepping read's fraction: the position rounded to float, less its whole part.
    const auto fractionAt = [frac] (int i) { return (frac + (float) (2 * i)) - (float) (2 * i); };

    float newest[2][2];
    for (int ch = 0; ch < 2; ++ch)
    {
        newest[ch][0] = filtered (ch, last - 1);
        newest[ch][1] = filtered (ch, last);
        const float r0 = filtered (ch, 0), r1 = filtered (ch, 1), g = fractionAt (0);
        out[ch][0] = refusedToSilence (r0 + g * (r1 - r0));
        OctaveRead::run (x[ch], out[ch], 1, n, c[0], c[1], frac);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        pairs[(size_t) ch] = { newest[ch][0], newest[ch][1] };
        s[(size_t) ch] = c[1] * x[ch][last];
    }
    resampler.readFraction = fractionAt (n - 1);
}

void StutterProcessor::resetResampler() noexcept
{
    resampler.resetFilters();
    grainFilter.state = {};
}

void StutterProcessor::matchLevel (float inputLevel, int n) noexcept
{
    const float out = blockLevel (stutterView, n);
    float g = 1.0f;
    if (out > 0.0f)
        g = juce::jlimit (0.125f, 8.0f, inputLevel / out);
    else if (inputLevel > 0.0f)
        g = 8.0f;
    levelGain.setTargetValue (g);
    levelTarget = g;
    levelGain.applyGain (stutterView, n);
}
