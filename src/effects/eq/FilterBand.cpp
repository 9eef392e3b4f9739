/*
 * Filters audio through up to eight identical biquads whose coefficients glide linearly to each
 * new design. A design is worked out as plain numbers, then either stored under a lock for the
 * audio thread or applied by that thread directly; both ways it becomes the ramps' targets. Each
 * block first takes a waiting design and ramp length, then runs in pieces: straight on the block
 * when nothing glides, otherwise stage by stage in a double-precision work buffer. Both paths
 * share the same filter memories, so changing between them doesn't break the signal.
 */
#include "effects/eq/FilterBand.h"
#include "effects/eq/BiquadSeries.h"

#include <cmath>
#include <complex>
#include <limits>

namespace
{
template <typename T>
bool nearlyEqual (T a, T b) noexcept
{
    // A NaN or infinite value counts as equal, so setTarget ignores it and the ramp keeps its last
    // finite target.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return true;
    const T diff = std::abs (a - b);
    return diff <= std::numeric_limits<T>::min() || diff <= std::numeric_limits<T>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

template <typename T>
FilterBand::Stage designStage (int type, T rate, T hz, T q, T gain) noexcept
{
    using C = juce::dsp::IIR::ArrayCoefficients<T>;
    std::array<T, 6> c {};
    switch (type)
    {
        case FilterBand::highPass: c = C::makeHighPass (rate, hz, q); break;
        case FilterBand::bandPass: c = C::makeBandPass (rate, hz, q); break;
        case FilterBand::notch: c = C::makeNotch (rate, hz, q); break;
        case FilterBand::lowShelf: c = C::makeLowShelf (rate, hz, q, gain); break;
        case FilterBand::highShelf: c = C::makeHighShelf (rate, hz, q, gain); break;
        case FilterBand::peak:
        case FilterBand::peak2: c = C::makePeakFilter (rate, hz, q, gain); break;
        default: c = C::makeLowPass (rate, hz, q); break;
    }
    // The arrays come as b0, b1, b2, a0, a1, a2; dividing by a0 lets the filters leave it out.
    const T a0 = c[3];
    return { (double) (c[0] / a0), (double) (c[1] / a0), (double) (c[2] / a0), (double) (c[4] / a0), (double) (c[5] / a0) };
}

template <typename T>
FilterBand::Stage designAllPass (T rate, T hz, T q) noexcept
{
    // The numerator returned below is the denominator in reverse, which makes the magnitude 1 at
    // every frequency and leaves only a phase shift. At a quarter of the rate with a Q of 1, n is
    // 1 and the stage is 1/3, 0, 1, 0, 1/3.
    const T n = (T) 1 / std::tan (juce::MathConstants<T>::pi * hz / rate);
    const T c = (T) 1 / ((T) 1 + n / q + n * n);
    const T b0 = ((T) 1 - n / q + n * n) * c;
    const T b1 = (T) 2 * ((T) 1 - n * n) * c;
    return { (double) b0, (double) b1, 1.0, (double) b1, (double) b0 };
}
}   // namespace

template <typename T>
void FilterBand::Ramp<T>::setTarget (T v) noexcept
{
    if (nearlyEqual (v, target))
        return;
    target = v;
    if (length < 1)
    {
        current = v;
        countdown = 0;
        return;
    }
    countdown = length;
    // Measured from current, so a glide redirected half way goes on from where it stands; from 0
    // to 1 over 441 samples each step is 1/441.
    step = (target - current) / (T) length;
}

template <typename T>
bool FilterBand::Ramp<T>::advance() noexcept
{
    if (countdown <= 0)
        return false;
    // The last sample takes the target itself, so rounding from the added steps doesn't stay in
    // the coefficient.
    if (--countdown == 0)
        current = target;
    else
        current += step;
    return true;
}

template <typename T>
void FilterBand::Ramp<T>::skip (int n) noexcept
{
    if (countdown > n)
    {
        current += step * (T) n;
        countdown -= n;
    }
    else
    {
        current = target;
        countdown = 0;
    }
}

template struct FilterBand::Ramp<double>;
template struct FilterBand::Ramp<float>;

FilterBand::FilterBand()
{
    // All-zero coefficients: silent until the first design glides in.
    reset (44100.0f);
    takeRampLength();
}

FilterBand::~FilterBand() = default;

void FilterBand::reset (float sampleRate)
{
    // About 10 ms: 48000 gives 480 samples. A rate below 100 gives 0, which makes coefficients
    // jump; a second call before the audio thread looks replaces the first.
    pendingRampLength.store (juce::jmax (0, (int) (sampleRate / 100.0f)), std::memory_order_release);
}

void FilterBand::takeRampLength() noexcept
{
    const int length = pendingRampLength.exchange (-1, std::memory_order_acq_rel);
    if (length < 0)
        return;
    for (auto* cascade : { &filterCascade, &phaseCascade })
        for (auto& stage : cascade->ramps)
            for (auto& r : stage)
            {
                r.current = (double) (float) r.current;
                r.target = (double) (float) r.target;
                r.length = length;
                // A running glide starts over with the full new length from its present value;
                // with a length of 0 it lands on its target at once.
                if (r.countdown > 0 && length > 0)
                {
                    r.countdown = length;
                    r.step = (r.target - r.current) / (double) length;
                }
                else
                {
                    r.current = r.target;
                    r.countdown = 0;
                }
            }
}

FilterBand::Design FilterBand::makeDesign (double rate, double hz, double q, double gain, bool singlePrecision) const noexcept
{
    Design d;
    d.sampleRate = rate;
    const int type = filterType.load (std::memory_order_relaxed);
    const int stages = stagesInUse();
    hz = juce::jlimit (20.0, juce::jmin (20000.0, 0.49 * rate), hz);
    // The stages multiply, so each gets the root of the gain: 4 over two stages is 2 each.
    const double g = std::pow (juce::jmax (0.0, gain), 1.0 / stages);
    if (singlePrecision)
    {
        d.filter = designStage<float> (type, (float) rate, (float) hz, (float) q, (float) g);
        d.phase = designAllPass<float> ((float) rate, (float) hz, (float) q);
    }
    else
    {
        d.filter = designStage<double> (type, rate, hz, q, g);
        d.phase = designAllPass<double> (rate, hz, q);
    }
    return d;
}

void FilterBand::rebuildFilterCascades (float sampleRate, float frequency, float q, float gain)
{
    if (sampleRate <= 0.0f)
        return;
    // From here the band counts as enabled even if frequency or Q is 0; the last design then stays
    // in use.
    enabled = true;
    set = true;
    smoothedFrequency.setCurrentAndTargetValue (frequency);
    smoothedQ.setCurrentAndTargetValue (q);
    smoothedGain.setCurrentAndTargetValue (gain);
    if (frequency == 0.0f || q == 0.0f)
        return;
    storeDesign (makeDesign (sampleRate, frequency, q, gain, true));
}

void FilterBand::storeDesign (const Design& design)
{
    const juce::ScopedLock sl (bandLock);
    lastDesign = design;
    designSerial.fetch_add (1, std::memory_order_release);
    responseChanged = true;
}

void FilterBand::applyDesign (const Design& design) noexcept
{
    // The ramps get their targets whether or not the lock is free; only the copy for views may
    // wait, and a newer design replaces one still waiting.
    setTargets (design);
    unpublished = design;
    hasUnpublished = true;
    takeStoredDesign();
}

bool FilterBand::copyDesign (Design& out) const
{
    const juce::ScopedLock sl (bandLock);
    out = lastDesign;
    return designSerial.load (std::memory_order_relaxed) != 0;
}

double FilterBand::magnitudeAt (const Design& d, double hz, int stages) noexcept
{
    const double w = juce::MathConstants<double>::twoPi * hz / d.sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto& k = d.filter;
    const auto h = (k[0] + k[1] * z1 + k[2] * z2) / (1.0 + k[3] * z1 + k[4] * z2);
    // The stages are identical, so their magnitudes multiply to a power: 0.5 with two stages gives
    // 0.25.
    return std::pow (std::abs (h), (double) stages);
}

void FilterBand::takeStoredDesign() noexcept
{
    // Why no thread frees or half-reads what another uses: designs are plain values copied
    // under bandLock; the audio thread only ever try-locks it, and skips to the next block.
    if (! hasUnpublished && designSerial.load (std::memory_order_acquire) == takenSerial)
        return;
    const juce::ScopedTryLock sl (bandLock);
    if (! sl.isLocked())
        return;
    if (hasUnpublished)
    {
        // The audio thread's own design goes first and replaces one stored meanwhile. Its new
        // count is noted below as already taken, so the ramps aren't set from it again.
        lastDesign = unpublished;
        hasUnpublished = false;
        designSerial.fetch_add (1, std::memory_order_release);
        responseChanged = true;
    }
    else
    {
        setTargets (lastDesign);
    }
    takenSerial = designSerial.load (std::memory_order_relaxed);
}

void FilterBand::setTargets (const Design& design) noexcept
{
    // The ramp length comes first so that the new glide already uses it. All eight stages get the
    // targets, so a stage that a higher order brings in later has the current design too.
    takeRampLength();
    for (int s = 0; s < maxStages; ++s)
        for (int i = 0; i < 5; ++i)
        {
            filterCascade.ramps[(size_t) s][(size_t) i].setTarget (design.filter[(size_t) i]);
            phaseCascade.ramps[(size_t) s][(size_t) i].setTarget (design.phase[(size_t) i]);
        }
}

void FilterBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Designs are taken even while the band is off, so it comes back with the latest one as its
    // target.
    takeStoredDesign();
    // setTargets does this only when a design arrives, so a reset alone needs it here.
    takeRampLength();
    if (! enabled.load (std::memory_order_relaxed) || ! set.load (std::memory_order_relaxed))
        return;
    runCascade (filterCascade, buffer);
}

void FilterBand::process_phaseOnly (juce::AudioBuffer<float>& buffer) noexcept
{
    takeStoredDesign();
    takeRampLength();
    runCascade (phaseCascade, buffer);
}

int FilterBand::steadyCascade (const Stage*& coefficients, std::array<std::array<double, 2>, 2>*& state) noexcept
{
    takeStoredDesign();
    takeRampLength();
    if (! enabled.load (std::memory_order_relaxed) || ! set.load (std::memory_order_relaxed) || ! use_L.load (std::memory_order_relaxed)
        || ! use_R.load (std::memory_order_relaxed))
        return 0;
    const int stages = stagesInUse();
    for (int s = 0; s < stages; ++s)
        for (auto& r : filterCascade.ramps[(size_t) s])
            if (r.isGliding())
                return 0;
    // The caller reads these coefficients, not the ramps, so they are brought up to date first.
    // The state pointer leads to the band's own memories, so a later process carries on from what
    // the caller leaves there.
    for (int s = 0; s < stages; ++s)
        for (int i = 0; i < 5; ++i)
            filterCascade.coefficients[(size_t) s][(size_t) i] = filterCascade.ramps[(size_t) s][(size_t) i].current;
    coefficients = filterCascade.coefficients.data();
    state = filterCascade.state.data();
    return stages;
}

void FilterBand::clearState() noexcept
{
    for (auto* cascade : { &filterCascade, &phaseCascade })
        for (auto& stage : cascade->state)
            for (auto& channel : stage)
                channel = {};
}

void FilterBand::runCascade (Cascade& cascade, juce::AudioBuffer<float>& buffer) noexcept
{
    const int total = buffer.getNumSamples();
    // 10000 samples go as 4096, 4096 and 1808; each piece looks again for gliding, so a long block
    // can change to the steady path part way.
    for (int start = 0; start < total; start += workSamples)
        runPiece (cascade, buffer, start, juce::jmin (workSamples, total - start));
}

void FilterBand::runPiece (Cascade& cascade, juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    const int channels = juce::jmin (workChannels, buffer.getNumChannels());
    if (channels == 0 || n <= 0)
        return;
    const int stages = stagesInUse();
    bool gliding = false;
    for (int s = 0; s < stages; ++s)
        for (auto& r : cascade.ramps[(size_t) s])
            gliding = gliding || r.isGliding();
    if (! gliding)
    {
        runSteady (cascade, buffer, start, n, channels, stages);
        return;
    }

    for (int c = 0; c < channels; ++c)
    {
        const float* src = buffer.getReadPointer (c, start);
        double* dst = workBuffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            dst[i] = (double) src[i];
    }
    for (int s = 0; s < stages; ++s)
        runStage (cascade, s, channels, n);
    for (int c = 0; c < channels; ++c)
    {
        const double* src = workBuffer.getReadPointer (c);
        float* dst = buffer.getWritePointer (c, start);
        for (int i = 0; i < n; ++i)
            dst[i] = (float) src[i];
    }
}

void FilterBand::runSteady (Cascade& cascade, juce::AudioBuffer<float>& buffer, int start, int n, int channels, int stages) noexcept
{
    for (int s = 0; s < stages; ++s)
        for (int i = 0; i < 5; ++i)
            cascade.coefficients[(size_t) s][(size_t) i] = cascade.ramps[(size_t) s][(size_t) i].current;
    const bool channelOn[2] = { use_L.load (std::memory_order_relaxed), use_R.load (std::memory_order_relaxed) };
    int on[workChannels] {}, count = 0;
    float* data[workChannels] {};
    for (int c = 0; c < channels; ++c)
        if (channelOn[c])
        {
            // Switched-on channels are packed together: with the left one off, on[0] is 1, which
            // still picks the right channel's memories.
            on[count] = c;
            data[count++] = buffer.getWritePointer (c, start);
        }
    if (passesUnchanged (cascade, stages, on, count))
        return;
    biquad_series::run (stages, cascade.coefficients.data(), cascade.state.data(), data, on, count, n);
}

bool FilterBand::passesUnchanged (const Cascade& cascade, int stages, const int* channel, int channels) noexcept
{
    // A stage with b0 = 1, b1 = a1 and b2 = a2 (a peak or shelf at 0 dB) and silent memories
    // gives y = x + 0 and keeps its memories at x b1 - x a1 = 0 on every finite sample, so
    // skipping it changes no bit of the block; the detector equalisers sit there by default.
    for (int s = 0; s < stages; ++s)
    {
        const auto& k = cascade.coefficients[(size_t) s];
        if (k[0] != 1.0 || k[1] != k[3] || k[2] != k[4])
            return false;
        for (int c = 0; c < channels; ++c)
            for (double v : cascade.state[(size_t) s][(size_t) channel[c]])
                if (v != 0.0)
                    return false;
    }
    return true;
}

void FilterBand::runStage (Cascade& cascade, int s, int channels, int n) noexcept
{
    auto& ramps = cascade.ramps[(size_t) s];
    auto& raw = cascade.coefficients[(size_t) s];
    auto* state = &cascade.state[(size_t) s];
    const bool channelOn[2] = { use_L.load (std::memory_order_relaxed), use_R.load (std::memory_order_relaxed) };
    int on[workChannels] {}, count = 0;
    for (int c = 0; c < channels; ++c)
        if (channelOn[c])
            on[count++] = c;

    auto filterRun = [&] (int from, int len) {
        double* data[workChannels] {};
        for (int j = 0; j < count; ++j)
            data[j] = workBuffer.getWritePointer (on[j], from);
        biquad_series::run (1, &raw, state, data, on, count, len);
    };

    bool anyGliding = false;
    for (auto& r : ramps)
        anyGliding = anyGliding || r.isGliding();
    // Stages can differ here, since one that was out of use didn't advance its ramps.
    if (! anyGliding)
    {
        for (int i = 0; i < 5; ++i)
            raw[(size_t) i] = ramps[(size_t) i].current;
        filterRun (0, n);
        return;
    }

    // While the coefficients glide they are renewed per sample and a run is filtered at least
    // every 10 samples with the coefficients reached at its end.
    int runStart = 0;
    for (int i = 0; i < n; ++i)
    {
        bool changed = false;
        for (int k = 0; k < 5; ++k)
        {
            auto& r = ramps[(size_t) k];
            // advance comes first so that every ramp steps on each sample; the comparison catches
            // values that changed without a glide, such as after a jump.
            if (r.advance() || raw[(size_t) k] != r.current)
            {
                raw[(size_t) k] = r.current;
                changed = true;
            }
        }
        // With 25 samples of glide the runs are 10, 10 and 5 long. The last sample closes a run
        // whatever its length, so none is left unfiltered; once the glide has ended, the remaining
        // samples form one run that ends there.
        if ((changed && i + 1 - runStart >= 10) || i == n - 1)
        {
            filterRun (runStart, i + 1 - runStart);
            runStart = i + 1;
        }
    }
}
