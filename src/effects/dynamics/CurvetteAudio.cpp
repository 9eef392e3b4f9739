// Curvette's preparation and its block: analyser, pre-gain, band split, drive, detector and
// curve gains, recombination, level histories, output gain and limiter.
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"

namespace
{
float gainOf (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f; }

/** exp (1000 / ms x k), 0 for a time of 0 (or less): the one-pole coefficient of a time. */
double coefficientFor (float ms, double k) noexcept { return ms > 0.0f ? std::exp (1000.0 / (double) ms * k) : 0.0; }

/** count % step for a non-negative count, without a division in the usual case of a count that
    has just reached the step. */
inline int wrapCount (int count, int step) noexcept
{
    if (count < step)
        return count;
    return count == step ? 0 : count % step;
}

constexpr double butterworthQ = 0.70710677;
constexpr int crossoverStages = 4;
}   // namespace

//==============================================================================
void CurvetteAP::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    fft.prepareToPlay (sampleRate, maxBlockSize);

    preparedBlock = juce::jmax (1, maxBlockSize);
    for (auto* b : { &bandBuffer, &inputCopy, &outerBands, &upperBand })
        b->setSize (2, preparedBlock, false, true, false);
    for (auto* v : { &sampleGains[0], &sampleGains[1], &envelopeTrace[0], &envelopeTrace[1] })
        v->assign ((size_t) preparedBlock, 0.0f);

    const double rate = getSampleRate();
    for (auto& d : levelDetector)
    {
        d.prepare (detectorWindowFor (rate) + 1, preparedBlock);
        d.setWindow (detectorWindowFor (rate));
    }
    // Two history steps at the slowest history rate.
    for (auto* d : { &rmsInDetector, &rmsOutDetector })
        d->prepare (2 * historyStepFor (rate, minHistoryRate) + 2);

    // The gains start where the knobs are instead of fading in from silence.
    const bool makeup = param (autoMakeupIndex).getValue() == 1.0f;
    const std::pair<decltype (&preGainRamp), float> ramps[] = {
        { &preGainRamp, gainOf (ParameterSetup::valueOf (param (preGainIndex))) },
        { &driveRamp, gainOf (ParameterSetup::valueOf (param (driveIndex))) },
        { &postGainRamp, makeup ? 1.0f : gainOf (ParameterSetup::valueOf (param (postGainIndex))) },
    };
    for (auto [ramp, gain] : ramps)
        KnobGlide::start (*ramp, sampleRate, gain);

    designCrossovers (rate);
    // Later moves glide over 10 ms instead of jumping.
    for (auto& band : bands)
        for (auto* f : { &band.upperEdge, &band.lowerEdge })
            f->reset ((float) rate);
}

void CurvetteAP::designCrossovers (double rate) noexcept
{
    loCrossoverHz = ParameterSetup::valueOf (param (loCrossoverIndex));
    hiCrossoverHz = ParameterSetup::valueOf (param (hiCrossoverIndex));

    const std::pair<FilterBand*, std::pair<int, float>> filters[] = {
        { &bands[0].upperEdge, { FilterBand::lowPass, loCrossoverHz } },
        { &bands[1].upperEdge, { FilterBand::lowPass, hiCrossoverHz } },
        { &bands[1].lowerEdge, { FilterBand::highPass, loCrossoverHz } },
        { &bands[2].lowerEdge, { FilterBand::highPass, hiCrossoverHz } },
    };
    // Designed in place on the calling thread: no lock to wait for, nothing allocated.
    for (auto& [f, spec] : filters)
    {
        f->filterType = spec.first;
        f->order = crossoverStages;
        f->enabled = true;
        f->set = true;
        f->applyDesign (f->makeDesign (rate, spec.second, butterworthQ, 1.0, false));
    }
}

void CurvetteAP::rebuildFilters() { designCrossovers (getSampleRate()); }

//==============================================================================
void CurvetteAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isSwitchedOffHere())
        return;
    const int n = buffer.getNumSamples(), channels = juce::jmin (2, buffer.getNumChannels());
    if (n <= 0 || channels == 0 || preparedBlock <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    // The analyser sees the block as it came.
    {
        juce::MidiBuffer none;
        fft.processBlock (buffer, none);
    }

    // A block longer than prepared runs in prepared-length pieces: nothing grows here.
    for (int start = 0; start < n; start += preparedBlock)
    {
        const int len = juce::jmin (preparedBlock, n - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start, len);
        if (buffer.hasBeenCleared())
            piece.clear();
        processPiece (piece);
    }
}

void CurvetteAP::processPiece (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    followCrossovers();

    auto settings = readBlockSettings();
    const bool clear = buffer.hasBeenCleared();
    KnobGlide::applyGain (preGainRamp, gainOf (ParameterSetup::valueOf (param (preGainIndex))), buffer, channels, clear);
    // The input levels serve the automatic makeup alone.
    if (settings.autoMakeup)
        for (int c = 0; c < 2; ++c)
            inputRms[(size_t) c] = c < channels && ! clear ? channelRMS (buffer, c, n) : 0.0f;

    splitBands (buffer, n, settings.playing && settings.watched);
    juce::AudioBuffer<float> band (bandBuffer.getArrayOfWritePointers(), 2, n);
    KnobGlide::applyGain (driveRamp, gainOf (ParameterSetup::valueOf (param (driveIndex))), band, 2, false);

    runDetectors (channels, n, settings);
    recombine (buffer, n);
    if (settings.playing && settings.watched)
        feedLevelHistory (buffer, n, settings);
    applyOutputGain (buffer, n, settings.autoMakeup);
    limiter.process (buffer);
}

void CurvetteAP::followCrossovers() noexcept
{
    auto& lo = param (loCrossoverIndex);
    const float loHz = ParameterSetup::valueOf (lo), hiHz = ParameterSetup::valueOf (param (hiCrossoverIndex));
    if (loHz == loCrossoverHz && hiHz == hiCrossoverHz)
        return;
    // A host that set them crosswise: "Lo" goes to "Hi" (the parameter path neither locks nor allocates).
    if (loHz >= hiHz)
        lo.updateValue (lo.toNormalised (hiHz), true, 0.0);
    designCrossovers (getSampleRate());
}

void CurvetteAP::splitBands (const juce::AudioBuffer<float>& buffer, int n, bool keepInput) noexcept
{
    const int channels = buffer.getNumChannels();
    juce::AudioBuffer<float> input (inputCopy.getArrayOfWritePointers(), 2, n), low (outerBands.getArrayOfWritePointers(), 2, n),
        high (upperBand.getArrayOfWritePointers(), 2, n), mid (bandBuffer.getArrayOfWritePointers(), 2, n);
    for (auto* into : { &input, &low, &high, &mid })
    {
        if (into == &input && ! keepInput)
            continue;
        for (int c = 0; c < 2; ++c)
            into->copyFrom (c, 0, buffer, c % channels, 0, n);
    }

    // The middle band is both edges in turn.
    bands[0].upperEdge.process (low);
    bands[2].lowerEdge.process (high);
    bands[1].upperEdge.process (mid);
    bands[1].lowerEdge.process (mid);
    for (int c = 0; c < 2; ++c)
        outerBands.addFrom (c, 0, upperBand, c, 0, n);
}

CurvetteAP::BlockSettings CurvetteAP::readBlockSettings() noexcept
{
    BlockSettings s;
    // This effect's own rate: another rate prepared elsewhere in the process never retimes it.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto transport = sharedData->playHead.getPositionInfo();
    s.playing = transport.getIsPlaying();
    s.window = detectorWindowFor (rate);
    s.historyStep = historyStepFor (rate, historyRate.load (std::memory_order_relaxed));

    auto& morph = param (morphIndex);
    if (morph.isEnabled())
        s.morph = juce::jlimit (0.0f, 1.0f, ParameterSetup::valueOf (morph) / 100.0f);
    else
        s.morph = bankBSelected.load (std::memory_order_relaxed) ? 1.0f : 0.0f;

    s.k = -1.0 / rate;
    s.attackCoeff = coefficientFor (timeInMs (param (attackIndex), transport), s.k);
    s.releaseCoeff = coefficientFor (timeInMs (param (releaseIndex), transport), s.k);
    s.smoothCoeff = coefficientFor (ParameterSetup::valueOf (param (smoothIndex)), s.k);
    s.usePeak = ParameterSetup::valueOf (param (usePeakIndex)) != 0.0f;
    s.autoRelease = ParameterSetup::valueOf (param (autoReleaseIndex)) != 0.0f;
    s.autoMakeup = param (autoMakeupIndex).getValue() == 1.0f;
    s.watched = queueReaders.anyone();
    return s;
}

void CurvetteAP::runDetectors (int channels, int n, BlockSettings& s) noexcept
{
    // First the envelopes, whose samples depend on each other ...
    if (s.autoRelease)
    {
        for (int c = 0; c < channels; ++c)
            followWithAutoRelease (c, n, s);
    }
    else
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& detector = levelDetector[(size_t) c];
            if (detector.getWindow() != s.window)
                detector.setWindow (s.window);
            detector.pushBlock (bandBuffer.getReadPointer (c), envelopeTrace[(size_t) c].data(), n, s.usePeak);
        }
        followEnvelopes (channels, n, s);
    }

    // ... then the curve's gains, which do not ...
    for (int c = 0; c < channels; ++c)
        curveGains (envelopeTrace[(size_t) c].data(), sampleGains[(size_t) c].data(), n, s.morph);

    // ... then their smoothing, and the operating points for the curve editor, playing or not.
    smoothGains (channels, n, s);
    if (s.watched)
        feedOperatingPoints (n, s);
}

void CurvetteAP::followWithAutoRelease (int c, int n, BlockSettings& s) noexcept
{
    // The release follows the signal's crest sample by sample, and channel 1 starts from the
    // release channel 0 ended on.
    auto& detector = levelDetector[(size_t) c];
    if (detector.getWindow() != s.window)
        detector.setWindow (s.window);
    const float* x = bandBuffer.getReadPointer (c);
    float* trace = envelopeTrace[(size_t) c].data();
    float e = envelope[(size_t) c];
    const float attack = (float) s.attackCoeff;
    for (int i = 0; i < n; ++i)
    {
        detector.push (x[i]);
        const float rms = detector.getRMS();
        const float peak = std::abs (detector.getPeak());
        const float d = s.usePeak ? peak : rms;
        if (rms > 0.0f)
            s.releaseCoeff = autoReleaseCoefficient (peak, rms, s.k);
        const float coef = d > e ? attack : (float) s.releaseCoeff;
        e = (e - d) * coef + d;
        trace[i] = e;
    }
    envelope[(size_t) c] = e;
}

void CurvetteAP::followEnvelopes (int channels, int n, const BlockSettings& s) noexcept
{
    // The detector levels in the traces become envelopes in place; both channels in one loop,
    // so that their chains overlap.
    const float attack = (float) s.attackCoeff, release = (float) s.releaseCoeff;
    float* t0 = envelopeTrace[0].data();
    float* t1 = envelopeTrace[1].data();
    float e0 = envelope[0], e1 = envelope[1];
    if (channels > 1)
    {
        for (int i = 0; i < n; ++i)
        {
            const float d0 = t0[i], d1 = t1[i];
            e0 = (e0 - d0) * (d0 > e0 ? attack : release) + d0;
            e1 = (e1 - d1) * (d1 > e1 ? attack : release) + d1;
            t0[i] = e0;
            t1[i] = e1;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float d0 = t0[i];
            e0 = (e0 - d0) * (d0 > e0 ? attack : release) + d0;
            t0[i] = e0;
        }
    }
    envelope[0] = e0;
    envelope[1] = e1;
}

void CurvetteAP::smoothGains (int channels, int n, const BlockSettings& s) noexcept
{
    const double smooth = s.smoothCoeff;
    float* g0 = sampleGains[0].data();
    float* g1 = sampleGains[1].data();
    double a = smoothedGain[0], b = smoothedGain[1];
    if (channels > 1)
    {
        for (int i = 0; i < n; ++i)
        {
            a = (a - (double) g0[i]) * smooth + (double) g0[i];
            b = (b - (double) g1[i]) * smooth + (double) g1[i];
            g0[i] = (float) a;
            g1[i] = (float) b;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            a = (a - (double) g0[i]) * smooth + (double) g0[i];
            g0[i] = (float) a;
        }
    }
    smoothedGain[0] = (float) a;
    smoothedGain[1] = (float) b;
}

void CurvetteAP::feedOperatingPoints (int n, const BlockSettings& s) noexcept
{
    const float* trace = envelopeTrace[0].data();
    const float* gains = sampleGains[0].data();
    const int curveStep = juce::jmax (1, s.historyStep / 2);
    for (int i = 0; i < n; ++i)
        if ((historyCounter = wrapCount (historyCounter + 1, curveStep)) % 20 == 0)
        {
            const float out = gains[i] * trace[i];
            envelopeQueue->writeTo (trace + i, 1);
            outEnvelopeQueue->writeTo (&out, 1);
        }
}

double CurvetteAP::autoReleaseCoefficient (float peak, float rms, double k) noexcept
{
    // The release follows the crest factor: q ms, 20 for a signal of steady magnitude.
    const float q = 20.0f * peak / rms;
    const double t = q < 0.005f ? 200000.0 : 1000.0 / juce::jmin (5000.0f, q);
    return std::exp (t * k);
}

void CurvetteAP::recombine (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // The band under its gains, and the rest beside it unless the band plays alone.
    const bool only = bandOnly.load (std::memory_order_relaxed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* out = buffer.getWritePointer (c);
        const float* band = bandBuffer.getReadPointer (c);
        const float* gains = sampleGains[(size_t) c].data();
        if (only)
        {
            juce::FloatVectorOperations::multiply (out, band, gains, n);
            continue;
        }
        const float* rest = outerBands.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            out[i] = band[i] * gains[i] + rest[i];
    }
}

void CurvetteAP::feedLevelHistory (const juce::AudioBuffer<float>& buffer, int n, const BlockSettings& s) noexcept
{
    // Levels and gains leave at one rate, one point of each every step, so the history graph's
    // three traces advance together.
    const int step = s.historyStep;
    for (auto* d : { &rmsInDetector, &rmsOutDetector })
        if (d->getWindow() != juce::jmin (2 * step, d->getCapacity()))
            d->setWindow (2 * step);

    const int right = buffer.getNumChannels() > 1 ? 1 : 0;
    const float* in0 = inputCopy.getReadPointer (0);
    const float* in1 = inputCopy.getReadPointer (1);
    const float* out0 = buffer.getReadPointer (0);
    const float* out1 = buffer.getReadPointer (right);
    const float* gains = sampleGains[0].data();
    for (int i = 0; i < n; ++i)
    {
        rmsInDetector.push (0.5f * (std::abs (in0[i]) + std::abs (in1[i])));
        rmsOutDetector.push (0.5f * (std::abs (out0[i]) + std::abs (out1[i])));
        if (rmsHistoryCounter == 0)
        {
            const float in = juce::jlimit (floorDb, 20.0f, DynamicsScale::toDecibels (rmsInDetector.getRMS()));
            const float out = juce::jlimit (floorDb, 20.0f, DynamicsScale::toDecibels (rmsOutDetector.getRMS()));
            const float gain = juce::jlimit (floorDb, -floorDb, DynamicsScale::toDecibels (gains[i]));
            rmsInQueue->writeTo (&in, 1);
            rmsOutQueue->writeTo (&out, 1);
            gainQueue->writeTo (&gain, 1);
        }
        rmsHistoryCounter = wrapCount (rmsHistoryCounter + 1, step);
    }
}

float CurvetteAP::channelRMS (const juce::AudioBuffer<float>& buffer, int channel, int n) noexcept
{
    if (n <= 0 || channel >= buffer.getNumChannels())
        return 0.0f;
    const float* data = buffer.getReadPointer (channel);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * (double) data[i];
    return (float) std::sqrt (sum / n);
}

void CurvetteAP::applyOutputGain (juce::AudioBuffer<float>& buffer, int n, bool autoMakeup) noexcept
{
    const int channels = buffer.getNumChannels();
    float target = postGainRamp.getTargetValue();
    if (autoMakeup)
    {
        // Half the level difference in dB is made up; a silent channel sets nothing.
        for (int c = 0; c < channels; ++c)
            if (const float o = channelRMS (buffer, c, n); o != 0.0f)
                target = std::sqrt (inputRms[(size_t) c] / o);
    }
    else
    {
        target = gainOf (ParameterSetup::valueOf (param (postGainIndex)));
    }
    KnobGlide::applyGain (postGainRamp, target, buffer, channels, false);
}
