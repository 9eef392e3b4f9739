#include "engine/Resampler.h"
#include "engine/PeriodicWrap.h"

#include <cmath>

namespace
{
// Elliptic design: 1 dB of pass-band ripple, 48 dB of stop band, a transition 2.5 % of the rate wide.
constexpr float ellipticStopbandDb = -48.0f;
constexpr float ellipticPassbandDb = -1.0f;
constexpr float ellipticTransitionWidth = 0.025f;
constexpr float decimationThreshold = 1.0001f;
}   // namespace

//==============================================================================
SimpleResampler::SimpleResampler()
{
    inputWork.ensureStorageAllocated (1024);
    outputWork.ensureStorageAllocated (1024);

    // Made once, so that following a new rate on the audio thread only moves their cutoff.
    for (int i = 0; i < 2; ++i)
    {
        auto* svf = smoothingFilters.add (new juce::dsp::StateVariableTPTFilter<float>());
        svf->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        svf->setResonance (juce::MathConstants<float>::sqrt2 * 0.5f);
        svf->prepare ({ nominalRate, 512, 1 });
    }
}

SimpleResampler::~SimpleResampler() = default;

int SimpleResampler::getFilterOrder() const noexcept
{
    int order = 0;
    for (auto* s : sections)
        order += (int) s->getFilterOrder();
    return order;
}

bool SimpleResampler::takeRatio (float newRatio) noexcept
{
    const auto mean = (float) ((ratio + (double) newRatio) * 0.5);
    if (mean < 0.01f || std::abs (ratio - (double) newRatio) < 0.05 * (double) mean)
        return false;

    ratio = newRatio;

    const double r = juce::jlimit (0.0001, 10000.0, (double) newRatio);
    const double c = r <= 1.0 ? r * 0.5 : 0.5 / r;
    const double f = c < 0.025 ? 1200.0 : nominalRate * juce::jmin (c, 0.45);
    cutoffHz = (float) f;

    for (auto* svf : smoothingFilters)
        svf->setCutoffFrequency ((float) f);
    return true;
}

void SimpleResampler::refreshSmoothing (float newRatio) noexcept
{
    takeRatio (newRatio);
}

void SimpleResampler::refreshCoefficients (float newRatio)
{
    if (! takeRatio (newRatio))
        return;

    sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderEllipticMethod (
        cutoffHz, nominalRate, ellipticTransitionWidth, ellipticPassbandDb, ellipticStopbandDb);

    while (sectionFilters.size() > sections.size())
        sectionFilters.removeLast();
    while (sectionFilters.size() < sections.size())
        sectionFilters.add (new juce::dsp::IIR::Filter<float>());
    for (int i = 0; i < sections.size(); ++i)
        sectionFilters.getUnchecked (i)->coefficients = sections.getUnchecked (i);
}

void SimpleResampler::reset (float) noexcept
{
    sampleIndexA = sampleIndexB = -1;
    sampleValueA = sampleValueB = 0.0f;
    readPosition = 0;
    primed = false;
    pairFiltered = false;
    filterMix = 0.0f;
    fresh = true;
    for (auto* f : sectionFilters)
        f->reset();
    for (auto* f : smoothingFilters)
        f->reset();
}

float SimpleResampler::smooth (float x) noexcept
{
    for (auto* f : smoothingFilters)
        x = f->processSample (0, x);
    return x;
}

void SimpleResampler::stepInputTo (const float* source, int sourceLength, int target, int direction) noexcept
{
    // Normally the pair trails the reading by about one step; after a jump only the
    // target itself is fed, so a stale position never makes us filter the whole source.
    const int maxDistance = 2 * (int) std::ceil (std::abs (ratio)) + 64;
    const int distance = (target - readPosition) * direction;
    if (distance < 0 || distance > maxDistance)
        readPosition = target - direction;

    while (readPosition != target)
    {
        const int next = readPosition + direction;
        readPosition = next;
        if (next < 0 || next >= sourceLength)
            break;

        sampleIndexA = sampleIndexB;
        sampleValueA = sampleValueB;
        sampleIndexB = next;
        sampleValueB = smooth (source[next]);
    }
}

void SimpleResampler::primeSmoothing (const float* source, int sourceLength, double position, float speed) noexcept
{
    // The filters' memory as if they had been reading at this speed up to here: the output
    // then goes on from the signal as it is, not from a stale or empty state.
    for (auto* f : smoothingFilters)
        f->reset();
    const auto at = [source, sourceLength] (double q)
    {
        const auto base = (int) std::floor (q);
        const auto t = (float) (q - (double) base);
        const float a = source[juce::jlimit (0, sourceLength - 1, base)];
        const float b = source[juce::jlimit (0, sourceLength - 1, base + 1)];
        return a + t * (b - a);
    };
    for (int k = primeLength; k > 0; --k)
        smooth (at (position - (double) k * (double) speed));
}

void SimpleResampler::resample (float* dest, const float* source, int sourceLength, float position,
                                juce::Array<float>& speeds)
{
    const int numOut = speeds.size();
    if (dest == nullptr || numOut <= 0)
        return;

    if (source == nullptr || sourceLength <= 0)
    {
        juce::FloatVectorOperations::clear (dest, numOut);
        return;
    }

    const auto clampIndex = [sourceLength] (int i) { return juce::jlimit (0, sourceLength - 1, i); };

    if (sampleIndexA < 0 || sampleIndexB < 0)
    {
        // A start or a jump: what the filters remember belongs to another place.
        const int i = clampIndex ((int) position);
        sampleIndexA = sampleIndexB = i;
        sampleValueA = sampleValueB = source[i];
        // After a reset the filters are at rest, which is right for a first read; after a jump
        // they remember the old place and take up the new one first.
        primed = fresh;
        pairFiltered = fresh;
    }

    double p = position;
    float s = 0.0f;

    // Taking the same ratio again changes nothing, so the filters' ratio and what follows from it
    // are looked at again only where the speed moves: a steady block takes them once.
    bool taken = false;
    float takenSpeed = 0.0f;
    bool designed = false, decimating = false, smoothing = false;

    // The interpolation pair and read position live in locals through the loop, so that the
    // writes to dest, which could alias them, do not send them to memory on every sample;
    // stepInputTo works on the members, which are brought up to date around it.
    int indexA = sampleIndexA, indexB = sampleIndexB, readAt = readPosition;
    float valueA = sampleValueA, valueB = sampleValueB;
    float mix = filterMix;

    // At unit speed forward every sample after the first reads a fresh pair one step on, at the
    // first one's fraction: once the first has settled the filters and the pair, the rest is a
    // plain interpolation of the source, computed as below and in the same order.
    // From a position of 0 or at least 1, every position of the block is exact in double, so its
    // fraction is exactly the first one's.
    bool unitSpeed = (position == 0.0f || position >= 1.0f) && numOut < (1 << 20);
    if (unitSpeed)
    {
        // Without an early exit the test runs as wide as the machine allows.
        const float* all = speeds.begin();
        int allOne = 1;
        for (int n = 0; n < numOut; ++n)
            allOne &= (int) (all[n] == 1.0f);
        unitSpeed = allOne != 0;
    }

    for (int n = 0; n < numOut; ++n)
    {
        s = speeds.getUnchecked (n);
        const float speed = std::abs (s);
        if (! taken || speed != takenSpeed)
        {
            refreshSmoothing (speed);
            taken = true;
            takenSpeed = speed;
            designed = cutoffHz > 0.0f;
            decimating = speed > decimationThreshold && filterEnabled && designed;
            smoothing = ! decimating && filterEnabled && designed;
        }
        const auto frac = (float) std::abs (p - std::trunc (p));

        int base, step;
        float t;
        if (s >= 0.0f)
        {
            base = (int) std::floor (p);
            step = 1;
            t = frac;
        }
        else
        {
            // On a whole position reading backwards the sample itself is the value.
            base = (int) std::ceil (p);
            step = -1;
            t = frac == 0.0f ? 0.0f : 1.0f - frac;
        }

        const int ia = clampIndex (base);
        const int ib = clampIndex (base + step);

        // A pair made through the filters starts afresh from them: their memory is of input
        // samples then, not of the output.
        if (decimating && ! pairFiltered)
            primed = false;

        float raw, filtered;
        if (! decimating)
        {
            if (pairFiltered)
            {
                indexA = indexB = -1;
                pairFiltered = false;
            }
            readAt = (int) p;
            if (indexA != ia)
            {
                indexA = ia;
                valueA = source[ia];
            }
            if (indexB != ib)
            {
                indexB = ib;
                valueB = source[ib];
            }
            raw = valueA + t * (valueB - valueA);
            if ((smoothing || mix > 0.0f) && ! primed)
            {
                primeSmoothing (source, sourceLength, p, s);
                primed = true;
            }
            filtered = smoothing || mix > 0.0f ? smooth (raw) : raw;
        }
        else
        {
            sampleIndexA = indexA;
            sampleIndexB = indexB;
            sampleValueA = valueA;
            sampleValueB = valueB;
            readPosition = readAt;
            if (! primed)
            {
                // The filters walk the last stretch of input up to here from rest.
                for (auto* f : smoothingFilters)
                    f->reset();
                readPosition = step > 0 ? juce::jmax (-1, ib - primeLength) : juce::jmin (sourceLength, ib + primeLength);
                primed = true;
                pairFiltered = true;
            }
            stepInputTo (source, sourceLength, ib, step);
            indexA = sampleIndexA;
            indexB = sampleIndexB;
            valueA = sampleValueA;
            valueB = sampleValueB;
            readAt = readPosition;
            raw = source[ia] + t * (source[ib] - source[ia]);
            filtered = valueA + t * (valueB - valueA);
        }

        // Filtering comes in and goes out over a few samples: the filtered signal lags the
        // plain one by about a sample, which switched at once would be a step.
        const bool filtering = decimating || smoothing;
        if (fresh)
        {
            // Nothing was heard before: the output starts as it goes on.
            mix = filtering ? 1.0f : 0.0f;
            fresh = false;
        }
        mix = filtering ? juce::jmin (1.0f, mix + 1.0f / (float) mixLength) : juce::jmax (0.0f, mix - 1.0f / (float) mixLength);
        float out = mix >= 1.0f ? filtered : raw + mix * (filtered - raw);
        if (! filtering && mix <= 0.0f)
            primed = false;

        if (speed < 0.01f)
            out *= speed / 0.01f;

        dest[n] = out;
        p += s;

        if (n == 0 && unitSpeed && ! decimating && ! smoothing && mix <= 0.0f && base >= 0 && base + numOut < sourceLength)
        {
            for (int k = 1; k < numOut; ++k)
            {
                const float a = source[base + k], b = source[base + k + 1];
                dest[k] = a + t * (b - a);
            }
            indexA = base + numOut - 1;
            indexB = base + numOut;
            valueA = source[indexA];
            valueB = source[indexB];
            readAt = (int) (p + (double) (numOut - 2));
            p += (double) (numOut - 1);
            break;
        }
    }

    sampleIndexA = indexA;
    sampleIndexB = indexB;
    sampleValueA = valueA;
    sampleValueB = valueB;
    readPosition = readAt;
    filterMix = mix;

    if (std::abs (s) > decimationThreshold && filterEnabled && cutoffHz > 0.0f)
    {
        const int direction = s >= 0.0f ? 1 : -1;
        int target = direction > 0 ? (int) std::ceil (p) : (int) std::floor (p);
        target = ((target % sourceLength) + sourceLength) % sourceLength;
        stepInputTo (source, sourceLength, target, direction);
    }

    for (auto* f : smoothingFilters)
        f->snapToZero();
}

void SimpleResampler::resampleBuffer (juce::Array<float>& dest, juce::Array<float>& source)
{
    const int n = source.size();
    const int m = dest.size();
    if (n == 0 || m == 0)
        return;

    const float offset = source.getUnchecked (0);
    inputWork.resize (3 * n);
    for (int k = 0; k < 3 * n; ++k)
        inputWork.setUnchecked (k, source.getUnchecked (k % n) - offset);

    outputWork.clearQuick();
    outputWork.insertMultiple (0, 0.0f, 3 * m);

    // The filters keep a 5 % hysteresis, but the stretch itself always uses the exact ratio:
    // a period of n samples has to become exactly m samples.
    const double exactRatio = (double) n / (double) m;
    refreshCoefficients ((float) exactRatio);

    const bool decimating = exactRatio > decimationThreshold;
    const auto runSections = [this] (juce::Array<float>& work) {
        auto* data = work.getRawDataPointer();
        for (auto* f : sectionFilters)
            for (int k = 0; k < work.size(); ++k)
                data[k] = f->processSample (data[k]);
    };

    if (filterEnabled && decimating)
    {
        reset();
        runSections (inputWork);
    }

    juce::Interpolators::WindowedSinc interpolator;
    interpolator.reset();
    interpolator.process (exactRatio, inputWork.getRawDataPointer(), outputWork.getRawDataPointer(), 3 * m, 3 * n, 0);

    if (filterEnabled && ! decimating)
        runSections (outputWork);

    double sum = 0.0;
    for (int k = 0; k < m; ++k)
    {
        const float v = outputWork.getUnchecked (m / 2 + k);
        dest.setUnchecked (k, v);
        sum += v;
    }

    const auto mean = (float) (sum / m);
    for (int k = 0; k < m; ++k)
        dest.setUnchecked (k, dest.getUnchecked (k) - mean);
}

//==============================================================================
LiveResampler::LiveResampler()
{
    jumpPositions.ensureStorageAllocated (maxJumpPositions);
    coefficients.add (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f));
    for (auto& f : filters)
        f.coefficients = coefficients.getFirst();
}

LiveResampler::~LiveResampler() = default;

void LiveResampler::prepareToPlay (int newSampleRate)
{
    readFraction = 0.0f;
    if (newSampleRate == 0)
        return;

    sampleRate = (float) newSampleRate;
    refreshCoefficients (1.0f);
    resetFilters();
}

void LiveResampler::refreshCoefficients (float newRatio)
{
    if (newRatio == ratio)
        return;

    ratio = newRatio;

    const double c = newRatio > 1.0f ? 0.5 / (double) newRatio : 0.5 * (double) newRatio;

    // At half the rate the bilinear low-pass puts its pole on the unit circle (and float
    // rounding of tan(pi/2) pushes it outside): pass the audio unchanged instead.
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    if (c < 0.4999 && c > 0.0)
    {
        const auto k = (float) std::tan (juce::MathConstants<double>::pi * c);
        b0 = b1 = k / (k + 1.0f);
        a1 = (k - 1.0f) / (k + 1.0f);
    }

    // Written in place: a glide redesigns per sample on the audio thread, and both filters
    // share this one coefficient set.
    auto* raw = coefficients.getFirst()->coefficients.getRawDataPointer();
    raw[0] = b0;
    raw[1] = b1;
    raw[2] = a1;
}

void LiveResampler::resetFilters() noexcept
{
    readFraction = 0.0f;
    for (auto& pair : channelPairs)
        pair.fill (0.0f);
    for (auto& f : filters)
        f.reset();
}

void LiveResampler::filterChannel (int channel, float* data, int numSamples) noexcept
{
    jassert (channel >= 0 && channel < (int) filters.size());
    auto& f = filters[(size_t) juce::jlimit (0, (int) filters.size() - 1, channel)];
    for (int i = 0; i < numSamples; ++i)
        data[i] = f.processSample (data[i]);
}

std::array<float, 3> LiveResampler::getCoefficients() const noexcept
{
    const auto* c = filters[0].coefficients->getRawCoefficients();
    return { c[0], c[1], c[2] };
}

void LiveResampler::resampleBufferNewPlaySpeed (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& dest)
{
    const int sourceLength = source.getNumSamples();
    const int destLength = dest.getNumSamples();
    const int numChannels = juce::jmin ((int) filters.size(), source.getNumChannels(), dest.getNumChannels());
    if (sourceLength < 1 || destLength < 1 || numChannels < 1)
        return;

    const float r = (float) (sourceLength - 1) / (float) destLength;
    refreshCoefficients (r);
    resetFilters();

    if (filterEnabled && r > decimationThreshold)
        for (int ch = numChannels; --ch >= 0;)
            filterChannel (ch, source.getWritePointer (ch), sourceLength);

    auto* thread = juce::Thread::getCurrentThread();

    for (int ch = numChannels; --ch >= 0;)
    {
        const float* in = source.getReadPointer (ch);
        float* out = dest.getWritePointer (ch);

        for (int i = 0; i < destLength; ++i)
        {
            if ((i & 1023) == 0 && thread != nullptr && thread->threadShouldExit())
                return;

            const float pos = (float) i * r;
            const int lo = (int) pos;
            const int hi = (int) std::ceil (pos);
            if (hi >= sourceLength)
                break;

            const float t = pos - (float) lo;
            out[i] = in[lo] + t * (in[hi] - in[lo]);
        }
    }

    if (filterEnabled && r <= decimationThreshold)
        for (int ch = numChannels; --ch >= 0;)
            filterChannel (ch, dest.getWritePointer (ch), destLength);

    source.setNotClear();
    dest.setNotClear();
}

void LiveResampler::resampleFromCircularBuffer (juce::AudioBuffer<float>& circular, juce::AudioBuffer<float>& dest,
                                                const float* increments, float startPosition, int numSamples) noexcept
{
    const int length = circular.getNumSamples();
    const int numChannels = juce::jmin (circular.getNumChannels(), dest.getNumChannels());
    numSamples = juce::jmin (numSamples, dest.getNumSamples());

    double p = startPosition;
    readFraction = (float) (p - std::trunc (p));
    jumpPositions.clearQuick();
    circular.setNotClear();
    dest.setNotClear();

    if (length <= 0 || increments == nullptr)
        return;

    // Locals rather than members inside the loop: a member could share memory with the output,
    // so every written sample would reload them.
    const float* const* in = circular.getArrayOfReadPointers();
    float* const* out = dest.getArrayOfWritePointers();
    float g = gain;
    float fraction = readFraction;

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = increments[i];

        if (std::abs (d) > jumpThreshold)
        {
            g = 0.0f;
            if (jumpPositions.size() < maxJumpPositions)
                jumpPositions.add ((float) i);
        }
        else if (g < 1.0f)
        {
            g = juce::jmin (1.0f, g + 0.001f);
        }

        if (p >= 0.0 && p < (double) length)
        {
            const int index = (int) p;
            // The value at the read position lies between the sample at it and the next
            // one, whichever way the head moves.
            const int next = index + 1 >= length ? 0 : index + 1;

            for (int ch = numChannels; --ch >= 0;)
            {
                const float a = in[ch][index];
                const float value = fraction == 0.0f ? a : a + fraction * (in[ch][next] - a);
                out[ch][i] = value * g;
            }
        }

        p += d;
        if (p < 0.0)
            p += length;
        p = wrapLikeFmod (p, (double) length);
        if (p < 0.0)
            p += length;
        fraction = (float) (p - std::trunc (p));
    }

    gain = g;
    readFraction = fraction;
}
