// The compressor's preparation and its block: pre-gain, lookahead ring, detector, gains, meters,
// output gain and audition.
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "framework/DryWetMix.h"
#include "parameters/ParameterSetup.h"

namespace
{
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f; }

/** Copies n samples of a ring channel from pos on, wrapping once, into dest. */
void copyFromRing (const juce::AudioBuffer<float>& ring, int channel, int pos, float* dest, int n) noexcept
{
    const int len = ring.getNumSamples();
    const int first = juce::jmin (n, len - pos);
    const float* src = ring.getReadPointer (channel);
    juce::FloatVectorOperations::copy (dest, src + pos, first);
    if (first < n)
        juce::FloatVectorOperations::copy (dest + first, src, n - first);
}

/** Copies n samples into a ring channel from pos on, wrapping once. */
void copyToRing (juce::AudioBuffer<float>& ring, int channel, int pos, const float* src, int n) noexcept
{
    const int len = ring.getNumSamples();
    const int first = juce::jmin (n, len - pos);
    float* dest = ring.getWritePointer (channel);
    juce::FloatVectorOperations::copy (dest + pos, src, first);
    if (first < n)
        juce::FloatVectorOperations::copy (dest, src + first, n - first);
}
}   // namespace

//==============================================================================
void CompressorProcessor::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    // Room for the longest lookahead behind the largest block, and half a second at least.
    const int ringLength = juce::jmax ((int) (0.5 * sampleRate), maxBlockSize + latencyFor (maxLookaheadMs, sampleRate) + 1);
    if (lookaheadBuffer.getNumSamples() != ringLength || lookaheadBuffer.getNumChannels() != 2)
    {
        lookaheadBuffer.setSize (2, ringLength);
        lookaheadBuffer.clear();
        lookaheadGains.setSize (1, ringLength);
        juce::FloatVectorOperations::fill (lookaheadGains.getWritePointer (0), lastPreGain, ringLength);
        samplesAtLastPreGain = ringLength;
        lookaheadWritePos = 0;
    }
    delayedPreGains.assign ((size_t) maxBlockSize, 1.0f);
    sidechainFed = false;
    sidechainSilentSamples = 0;

    detectorEQ.prepareToPlay (sampleRate, maxBlockSize);
    // The equaliser's strips start at their level: a detector fading in from silence would let
    // the upward modes add up to 100 dB to the first notes.
    for (auto* node : { &detectorEQ.inNode, &detectorEQ.outNode })
    {
        node->calculateCurrentVolume();
        node->gainLeft.setCurrentAndTargetValue (node->gainLeft.getTargetValue());
        node->gainRight.setCurrentAndTargetValue (node->gainRight.getTargetValue());
    }

    for (auto* b : { &detectorBuffer, &delayedBuffer, &midSideBuffer })
        b->setSize (2, maxBlockSize, false, true, false);
    for (auto& gains : detectorGains)
        gains.assign ((size_t) maxBlockSize, 1.0f);
    for (auto& trace : envelopeTrace)
        trace.assign ((size_t) maxBlockSize, 0.0f);

    // The RMS window is rate / 10000 samples; the meters span two history steps at the slowest rate.
    for (auto& d : detectorRMS)
    {
        d.prepare ((int) (sampleRate / 10000.0) + 1, maxBlockSize);
        d.setWindow ((int) (sampleRate / 10000.0));
    }
    for (auto* m : { &inMeterRMS, &outMeterRMS })
        m->prepare (2 * (int) (sampleRate / minHistoryRate) + 2);

    startOutputGainsAtTarget();
    outGainA.reset (sampleRate, 0.2);
    outGainB.reset (sampleRate, 0.2);
    KnobGlide::start (preGain, sampleRate, decibelsToGain (ParameterSetup::valueOf (param (preGainIndex))));

    reportLatency (latencyFor (ParameterSetup::valueOf (param (lookaheadIndex)), sampleRate));
}

void CompressorProcessor::reportLatency (int samples)
{
    reportedLatency.store (samples, std::memory_order_relaxed);
    setLatencySamples (samples);
}

void CompressorProcessor::requestLatencyIfChanged() noexcept
{
    // Host automation reaches no parameter listener: the block notices a new lookahead itself.
    if (latencyFor (ParameterSetup::valueOf (param (lookaheadIndex)), getSampleRate()) != reportedLatency.load (std::memory_order_relaxed))
        messageThreadWork.requestDeferredWork();
}

void CompressorProcessor::startOutputGainsAtTarget() noexcept
{
    // The output starts at its gain instead of fading in from silence.
    const bool makeup = param (autoMakeupIndex).getValue() == 1.0f;
    if (! makeup)
    {
        outGainA.setCurrentAndTargetValue (decibelsToGain (ParameterSetup::valueOf (param (postGainIndex))));
        outGainB.setCurrentAndTargetValue (1.0f);
    }
}

//==============================================================================
void CompressorProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || n > detectorBuffer.getNumSamples() || buffer.getNumChannels() == 0)
        return;

    requestLatencyIfChanged();
    // Off, the input still comes through the lookahead, so the latency the host compensates
    // stays. In a slot the compressor goes on, and the base's Mix glides to that delayed input.
    if (isSwitchedOffHere())
    {
        passDelayed (buffer);
        return;
    }

    auto settings = readBlockSettings (buffer);
    if (settings.autoMakeup)
        measureBlockInput (buffer, settings.detectorChannel);

    const auto [g0, g1] = KnobGlide::step (preGain, decibelsToGain (ParameterSetup::valueOf (param (preGainIndex))), n);
    writeLookahead (buffer, g0, g1);
    buildDetectorSignal (buffer, settings.detectorChannel, g0, g1, settings.midSide);
    runDetectorEQ (midi);
    runDetectors (n, settings);
    const bool metered = settings.playing && settings.watched;
    readLookahead (buffer, g0, g1, metered);
    applyGains (buffer, settings.midSide);
    if (metered)
        feedMeters (buffer, settings);
    applyOutputGain (buffer, settings.detectorChannel, settings.autoMakeup);
    applyAudition (buffer);
    advanceLookahead (n);
}

void CompressorProcessor::processEmbedded (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    processBlock_internal (buffer, midi);

    // The fade the base gives every start of playback, from the dry copy the block left behind;
    // once it has arrived at 0 dB it stays there.
    loadingFade.setTargetValue (0.0f);
    if (! loadingFade.isSmoothing() && loadingFade.getCurrentValue() == 0.0f)
        return;
    const int n = buffer.getNumSamples();
    const float g0 = AudioNode::decibelsToGain (loadingFade.getCurrentValue());
    loadingFade.skip (n);
    const float g1 = AudioNode::decibelsToGain (loadingFade.getCurrentValue());
    if (n <= dryBuffer.getNumSamples())
        mixWithDry (buffer, dryBuffer, n, g0, g1);
}

int CompressorProcessor::detectorChannelFor (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() < 4 || param (sidechainIndex).getValue() == 0.0f)
        return 0;
    const int n = buffer.getNumSamples();
    const bool carries = ! buffer.hasBeenCleared() && (buffer.getMagnitude (2, 0, n) > 0.0f || buffer.getMagnitude (3, 0, n) > 0.0f);
    if (carries)
    {
        sidechainFed = true;
        sidechainSilentSamples = 0;
    }
    else if (sidechainFed)
    {
        // A fed side-chain may fall silent between its hits; only a long stretch of exact zeros,
        // as a slot leaves once its source is gone, hands the detector back to the main pair.
        const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
        sidechainSilentSamples += n;
        if ((double) sidechainSilentSamples >= sidechainReleaseSeconds * rate)
            sidechainFed = false;
    }
    return sidechainFed ? 2 : 0;
}

CompressorProcessor::BlockSettings CompressorProcessor::readBlockSettings (const juce::AudioBuffer<float>& buffer) noexcept
{
    BlockSettings s;
    s.detectorChannel = detectorChannelFor (buffer);
    s.curve = readGainCurve();
    // This processor's own rate: another rate prepared elsewhere in the process never retimes it.
    s.sampleRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const float attackMs = ParameterSetup::valueOf (param (attackIndex));
    const float releaseMs = ParameterSetup::valueOf (param (releaseIndex));
    s.attackCoeff = std::exp (-(double) (1000.0f / attackMs) / s.sampleRate);
    s.releaseCoeff = std::exp (-(double) (1000.0f / releaseMs) / s.sampleRate);
    s.usePeak = ParameterSetup::valueOf (param (usePeakIndex)) != 0.0f;
    s.autoRelease = ParameterSetup::valueOf (param (autoReleaseIndex)) != 0.0f;
    s.autoMakeup = param (autoMakeupIndex).getValue() == 1.0f;
    s.midSide = useMidSideMode.load (std::memory_order_relaxed);
    s.playing = sharedData->playHead.getPositionInfo().getIsPlaying();
    s.watched = queueReaders.anyone();
    const float rate = juce::jlimit (minHistoryRate, juce::jmin (maxHistoryRate, (float) s.sampleRate), historyRate.load (std::memory_order_relaxed));
    s.historyStep = (float) s.sampleRate / rate;
    return s;
}

float CompressorProcessor::channelRMS (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const int n = buffer.getNumSamples();
    if (n == 0 || channel >= buffer.getNumChannels() || buffer.hasBeenCleared())
        return 0.0f;
    const float* data = buffer.getReadPointer (channel);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) (data[i] * data[i]);
    return (float) std::sqrt (sum / n);
}

void CompressorProcessor::measureBlockInput (const juce::AudioBuffer<float>& buffer, int detectorChannel) noexcept
{
    // The detector's input pair: the main pair, or a fed side-chain.
    blockInLevel[0] = channelRMS (buffer, detectorChannel);
    blockInLevel[1] = channelRMS (buffer, partnerOf (buffer, detectorChannel));
}

void CompressorProcessor::writeLookahead (const juce::AudioBuffer<float>& buffer, float fromGain, float toGain) noexcept
{
    // The ring keeps the input as it came: read back, it is the dry copy that "Mix" blends, and
    // the pre-gain kept beside it turns it into the main pair as the pre-gain was at its time.
    const int n = buffer.getNumSamples();
    const int length = lookaheadBuffer.getNumSamples();
    lookaheadWritePos %= length;
    copyToRing (lookaheadBuffer, 0, lookaheadWritePos, buffer.getReadPointer (0), n);
    copyToRing (lookaheadBuffer, 1, lookaheadWritePos, buffer.getReadPointer (rightOf (buffer)), n);

    if (fromGain != toGain && n <= (int) delayedPreGains.size())
    {
        // A glide: each sample keeps the gain it came in with (the block's scratch is free now;
        // it is read back into only after this).
        float* ramp = delayedPreGains.data();
        const float step = (toGain - fromGain) / (float) n;
        for (int i = 0; i < n; ++i)
            ramp[i] = fromGain + step * (float) i;
        copyToRing (lookaheadGains, 0, lookaheadWritePos, ramp, n);
        lastPreGain = toGain;
        samplesAtLastPreGain = 0;
        return;
    }
    const float gain = toGain;
    if (gain != lastPreGain)
    {
        lastPreGain = gain;
        samplesAtLastPreGain = 0;
    }
    // Once the whole ring holds one gain, writing it again changes nothing.
    if (samplesAtLastPreGain < length)
    {
        float* gains = lookaheadGains.getWritePointer (0);
        const int first = juce::jmin (n, length - lookaheadWritePos);
        juce::FloatVectorOperations::fill (gains + lookaheadWritePos, gain, first);
        if (first < n)
            juce::FloatVectorOperations::fill (gains, gain, n - first);
        samplesAtLastPreGain = juce::jmin (length, samplesAtLastPreGain + n);
    }
}

void CompressorProcessor::buildDetectorSignal (const juce::AudioBuffer<float>& buffer, int detectorChannel, float fromGain, float toGain,
                                               bool midSide) noexcept
{
    const int n = buffer.getNumSamples();
    // The same gains as the ring keeps; a steady one is fromGain itself.
    const float step = (toGain - fromGain) / (float) n;
    const float* L = buffer.getReadPointer (detectorChannel);
    const float* R = buffer.getReadPointer (partnerOf (buffer, detectorChannel));
    float* d0 = detectorBuffer.getWritePointer (0);
    float* d1 = detectorBuffer.getWritePointer (1);

    if (midSide)
    {
        for (int i = 0; i < n; ++i)
        {
            const float gain = fromGain + step * (float) i;
            const float l = L[i] * gain, r = R[i] * gain;
            d0[i] = r + l;
            d1[i] = r - l;
        }
        return;
    }

    // The difference is taken whole: unlinked, each side hears itself 1.5 times over its partner.
    const double spread = 1.0 - (double) param (stereoLinkIndex).getValue();
    for (int i = 0; i < n; ++i)
    {
        const float gain = fromGain + step * (float) i;
        const double l = (double) (L[i] * gain), r = (double) (R[i] * gain);
        const double mean = 0.5 * (l + r), diff = (r - l) * spread;
        d0[i] = (float) (mean - diff);
        d1[i] = (float) (mean + diff);
    }
}

void CompressorProcessor::runDetectorEQ (juce::MidiBuffer& midi) noexcept
{
    if (detectorEQ.enabledParam.getValueObject()->value.load() == 0.0f)
        return;
    juce::AudioBuffer<float> view (detectorBuffer.getArrayOfWritePointers(), 2, detectorBuffer.getNumSamples());
    detectorEQ.processBlock (view, midi);
}

void CompressorProcessor::runDetectors (int n, BlockSettings& s) noexcept
{
    if (s.autoRelease)
    {
        for (int c = 0; c < 2; ++c)
            runDetector (c, n, s);
        return;
    }

    // Levels, envelopes and gains in separate passes: only the envelopes depend on their past.
    for (int c = 0; c < 2; ++c)
        measureDetectorLevels (c, n, s);
    followEnvelopes (n, s);
    for (int c = 0; c < 2; ++c)
        gainsForLevels (s.curve, envelopeTrace[(size_t) c].data(), detectorGains[(size_t) c].data(), n);
    if (s.watched)
        followHistory (n, s);
}

void CompressorProcessor::measureDetectorLevels (int c, int n, const BlockSettings& s) noexcept
{
    auto& window = detectorRMS[(size_t) c];
    window.setWindow ((int) (getSampleRate() / 10000.0));
    window.pushBlock (detectorBuffer.getReadPointer (c), envelopeTrace[(size_t) c].data(), n, s.usePeak);
}

void CompressorProcessor::followEnvelopes (int n, const BlockSettings& s) noexcept
{
    // Attack while the level is above the envelope in the downward modes and below it in the
    // upward ones; at an equal level either coefficient leaves the envelope there.
    const int mode = s.curve.mode;
    const bool rising = mode == 1 || mode == 2, falling = mode == 0 || mode == 3;
    const double up = falling ? s.attackCoeff : rising ? s.releaseCoeff
                                                       : 0.0;
    const double down = falling ? s.releaseCoeff : rising ? s.attackCoeff
                                                          : 0.0;

    // Both candidates are formed while the comparison runs: the chain from one envelope to the
    // next is a multiply, an add and a select.
    const double upRest = 1.0 - up, downRest = 1.0 - down;
    float* t0 = envelopeTrace[0].data();
    float* t1 = envelopeTrace[1].data();
    double e0 = envelope[0], e1 = envelope[1];
    for (int i = 0; i < n; ++i)
    {
        const double l0 = t0[i], l1 = t1[i];
        const double rise0 = up * e0 + upRest * l0, fall0 = down * e0 + downRest * l0;
        const double rise1 = up * e1 + upRest * l1, fall1 = down * e1 + downRest * l1;
        e0 = l0 > e0 ? rise0 : fall0;
        e1 = l1 > e1 ? rise1 : fall1;
        t0[i] = (float) e0;
        t1[i] = (float) e1;
    }
    envelope[0] = (float) e0;
    envelope[1] = (float) e1;
}

void CompressorProcessor::runDetector (int c, int n, BlockSettings& s) noexcept
{
    auto& window = detectorRMS[(size_t) c];
    window.setWindow ((int) (getSampleRate() / 10000.0));
    const float* x = detectorBuffer.getReadPointer (c);
    float* gains = detectorGains[(size_t) c].data();
    float* trace = envelopeTrace[(size_t) c].data();
    double e = envelope[(size_t) c];
    const double sr = s.sampleRate;
    const int mode = s.curve.mode;
    const bool rising = mode == 1 || mode == 2, falling = mode == 0 || mode == 3;
    const bool needPeak = s.usePeak || s.autoRelease;

    // The automatic release's exponential is taken only when a release step reads it (and at
    // the end, for the next channel and block): the attack steps never need it.
    double releaseRate = 0.0;
    bool releaseStale = false;
    const auto release = [&]() noexcept {
        if (releaseStale)
        {
            s.releaseCoeff = std::exp (-releaseRate / sr);
            releaseStale = false;
        }
        return s.releaseCoeff;
    };

    // First the envelope, whose samples depend on each other; then the gains, which do not.
    for (int i = 0; i < n; ++i)
    {
        window.push (x[i]);
        const float rms = window.getRMS();
        const float peak = needPeak ? std::abs (window.getPeak()) : 0.0f;
        const float level = s.usePeak ? peak : rms;

        if (s.autoRelease && rms > 0.0f)
        {
            // Release scales with the crest factor: 20 ms for a signal of constant magnitude.
            const float t = 2.0f * (peak * 10.0f / rms);
            releaseRate = t < 0.005f ? 200000.0 : 1000.0 / juce::jmin (t, 5000.0f);
            releaseStale = true;
        }

        double coeff = 0.0;
        if (rising)
            coeff = e <= level ? release() : s.attackCoeff;
        else if (falling)
            coeff = level > e ? s.attackCoeff : release();
        e = (e - level) * coeff + level;
        trace[i] = (float) e;
    }
    release();
    envelope[(size_t) c] = (float) e;

    gainsForLevels (s.curve, trace, gains, n);
    if (c == 0 && s.watched)
        followHistory (n, s);
}

void CompressorProcessor::followHistory (int n, const BlockSettings& s) noexcept
{
    const float* gains = detectorGains[0].data();
    const float* trace = envelopeTrace[0].data();
    const int step = juce::jmax (1, (int) s.historyStep);
    const float keep = (s.historyStep - 1.0f) / s.historyStep, take = 1.0f / s.historyStep;

    for (int i = 0; i < n; ++i)
    {
        // The held gain falls at once and recovers over about one history step.
        const float gain = gains[i];
        gainTrack = gain < gainTrack ? gain : gainTrack * keep + gain * take;
        if (++historyCounter >= step)
        {
            historyCounter = curveCounter = 0;
            if (s.playing)
            {
                const float held = juce::jlimit (-60.0f, 60.0f, DynamicsScale::toDecibels (gainTrack));
                gainHistoryQueue->writeTo (&held, 1);
            }
        }
        else if (++curveCounter == 20)
        {
            curveCounter = 0;
        }
        if (curveCounter == 0)
        {
            const float out = trace[i] * gain;
            curveInQueue->writeTo (trace + i, 1);
            curveOutQueue->writeTo (&out, 1);
        }
    }
}

int CompressorProcessor::lookaheadReadPos (double sampleRate) noexcept
{
    const int len = lookaheadBuffer.getNumSamples();
    // The same rounding as the reported latency, so that whoever aligns to it meets the delay.
    const int delay = juce::jlimit (0, len - 1, latencyFor (ParameterSetup::valueOf (param (lookaheadIndex)), sampleRate));
    return (lookaheadWritePos + len - delay) % len;
}

void CompressorProcessor::readLookahead (juce::AudioBuffer<float>& buffer, float fromGain, float toGain, bool metered) noexcept
{
    const int n = buffer.getNumSamples();
    const int pos = lookaheadReadPos (getSampleRate());
    const int pair = juce::jmin (2, buffer.getNumChannels());

    // The ring gives the delayed input, which is also the dry copy that "Mix" blends; the main
    // pair is then pre-gained in place by the gains it came in with.
    for (int c = 0; c < pair; ++c)
    {
        float* out = buffer.getWritePointer (c);
        copyFromRing (lookaheadBuffer, c, pos, out, n);
        if (c < dryBuffer.getNumChannels() && dryBuffer.getNumSamples() >= n)
            juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), out, n);
        applyDelayedPreGain (out, pos, n);
    }
    // The meters read the pre-gained delayed pair beside the output.
    if (metered)
        for (int c = 0; c < 2; ++c)
        {
            float* delayed = delayedBuffer.getWritePointer (c);
            copyFromRing (lookaheadBuffer, c, pos, delayed, n);
            applyDelayedPreGain (delayed, pos, n);
        }
    // Side-chain channels stay where they are, pre-gained in place.
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.applyGainRamp (c, 0, n, fromGain, toGain);
}

void CompressorProcessor::applyDelayedPreGain (float* samples, int pos, int n) noexcept
{
    // The span read lies within the samples written since the last change when those reach
    // back past the delay: one gain throughout (a gain of 1 changes nothing).
    const int length = lookaheadBuffer.getNumSamples();
    const int delay = (lookaheadWritePos - pos + length) % length;
    if (samplesAtLastPreGain >= delay + n || samplesAtLastPreGain >= length)
    {
        if (lastPreGain != 1.0f)
            juce::FloatVectorOperations::multiply (samples, lastPreGain, n);
        return;
    }
    n = juce::jmin (n, (int) delayedPreGains.size());
    copyFromRing (lookaheadGains, 0, pos, delayedPreGains.data(), n);
    juce::FloatVectorOperations::multiply (samples, delayedPreGains.data(), n);
}

void CompressorProcessor::applyGains (juce::AudioBuffer<float>& buffer, bool midSide) noexcept
{
    const int n = buffer.getNumSamples();
    if (! midSide || buffer.getNumChannels() < 2)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), detectorGains[(size_t) (c % 2)].data(), n);
        return;
    }

    float* mid = midSideBuffer.getWritePointer (0);
    float* side = midSideBuffer.getWritePointer (1);
    float* L = buffer.getWritePointer (0);
    float* R = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        mid[i] = 0.5f * (L[i] + R[i]);
        side[i] = 0.5f * (R[i] - L[i]);
    }
    const int midBy = midCompBy.load (std::memory_order_relaxed), sideBy = sideCompBy.load (std::memory_order_relaxed);
    if (midBy == 0 || midBy == 1)
        juce::FloatVectorOperations::multiply (mid, detectorGains[(size_t) midBy].data(), n);
    if (sideBy == 0 || sideBy == 1)
        juce::FloatVectorOperations::multiply (side, detectorGains[(size_t) sideBy].data(), n);
    juce::FloatVectorOperations::subtract (L, mid, side, n);
    juce::FloatVectorOperations::add (R, mid, side, n);
}

void CompressorProcessor::feedMeters (const juce::AudioBuffer<float>& buffer, const BlockSettings& s) noexcept
{
    const int M = juce::jmax (1, (int) s.historyStep);
    inMeterRMS.setWindow (2 * M);
    outMeterRMS.setWindow (2 * M);

    const int n = buffer.getNumSamples();
    const float* d0 = delayedBuffer.getReadPointer (0);
    const float* d1 = delayedBuffer.getReadPointer (1);
    const float* o0 = buffer.getReadPointer (0);
    const float* o1 = buffer.getReadPointer (rightOf (buffer));
    for (int i = 0; i < n; ++i)
    {
        inMeterRMS.push (0.5f * (std::abs (d0[i]) + std::abs (d1[i])));
        outMeterRMS.push (0.5f * (std::abs (o0[i]) + std::abs (o1[i])));
        if (meterCounter == 0)
        {
            const float in = juce::jlimit (-60.0f, 20.0f, DynamicsScale::toDecibels ((float) inMeterRMS.getRMS()));
            const float out = juce::jlimit (-60.0f, 20.0f, DynamicsScale::toDecibels ((float) outMeterRMS.getRMS()));
            meterInQueue->writeTo (&in, 1);
            meterOutQueue->writeTo (&out, 1);
        }
        if (++meterCounter >= M)
            meterCounter = 0;
    }
}

void CompressorProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer, int detectorChannel, bool autoMakeup) noexcept
{
    const int n = buffer.getNumSamples();
    if (autoMakeup)
    {
        const float outA = channelRMS (buffer, detectorChannel), outB = channelRMS (buffer, partnerOf (buffer, detectorChannel));
        // A silent output says nothing about the makeup: the targets stay.
        if (outA != 0.0f)
            outGainA.setTargetValue (std::sqrt (blockInLevel[0] / outA));
        if (outB != 0.0f)
            outGainB.setTargetValue (std::sqrt (blockInLevel[1] / outB));
    }
    else
    {
        outGainA.setTargetValue (decibelsToGain (ParameterSetup::valueOf (param (postGainIndex))));
        outGainB.setTargetValue (1.0f);
    }

    for (auto* stage : { &outGainA, &outGainB })
    {
        const float from = stage->getCurrentValue();
        const float to = stage->skip (n);
        if (from == 1.0f && to == 1.0f)
            continue;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, 0, n, from, to);
    }
}

void CompressorProcessor::applyAudition (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! audition.load (std::memory_order_relaxed))
        return;
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, detectorBuffer, c, 0, buffer.getNumSamples());
}

void CompressorProcessor::advanceLookahead (int n) noexcept
{
    lookaheadWritePos = (lookaheadWritePos + n) % lookaheadBuffer.getNumSamples();
}

void CompressorProcessor::passDelayed (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const auto [g0, g1] = KnobGlide::step (preGain, decibelsToGain (ParameterSetup::valueOf (param (preGainIndex))), n);
    writeLookahead (buffer, g0, g1);
    const int pos = lookaheadReadPos (getSampleRate());
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        copyFromRing (lookaheadBuffer, c, pos, buffer.getWritePointer (c), n);
        if (c < dryBuffer.getNumChannels() && dryBuffer.getNumSamples() >= n)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, n);
    }
    advanceLookahead (n);
}
