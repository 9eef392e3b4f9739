#include "effects/time/ReverbEngine.h"

#include <emmintrin.h>

#include <algorithm>
#include <type_traits>

// Every value below is computed with the same operations, operands and order as juce::Reverb's
// per-sample loop (no contraction into fused multiply-adds is possible on this target), so the
// output matches it bit for bit; only the order in which independent lanes and samples are
// visited differs.
namespace
{
using Line = ReverbEngine::Line;
using Four = std::true_type;
using One = std::false_type;

inline __m128 load (const float* p, Four) noexcept { return _mm_loadu_ps (p); }
inline __m128 load (const float* p, One) noexcept { return _mm_load_ss (p); }
inline void store (float* p, __m128 x, Four) noexcept { _mm_storeu_ps (p, x); }
inline void store (float* p, __m128 x, One) noexcept { _mm_store_ss (p, x); }

/** Runs body (i, Four{}) over whole groups of four samples, then body (i, One{}) over the rest,
    so one body serves the vector steps and the tail. */
template <typename Body>
inline void alongTime (int n, Body&& body) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        body (i, Four {});
    for (; i < n; ++i)
        body (i, One {});
}

/** juce::Reverb's guard against denormals: adding and removing 0.1 rounds them away. */
inline __m128 undenormalise (__m128 x) noexcept
{
    const __m128 k = _mm_set1_ps (0.1f);
    return _mm_sub_ps (_mm_add_ps (x, k), k);
}

/** Four combs side by side: from what they read, updates their damping state and returns what
    they write back. */
inline __m128 combStep (__m128& last, __m128 read, __m128 input, __m128 damp, __m128 undamped, __m128 feedback) noexcept
{
    last = undenormalise (_mm_add_ps (_mm_mul_ps (read, undamped), _mm_mul_ps (last, damp)));
    return undenormalise (_mm_add_ps (input, _mm_mul_ps (last, feedback)));
}

/** An all-pass step per lane: `line` holds what was read and becomes what is written. */
inline __m128 allPassStep (__m128 input, __m128& line) noexcept
{
    const __m128 read = line;
    line = undenormalise (_mm_add_ps (input, _mm_mul_ps (read, _mm_set1_ps (0.5f))));
    return _mm_sub_ps (read, input);
}

/** What the combs take per sample: the input and, while gliding, the damping and feedback. */
struct CombDrive
{
    const float* input;
    const float* damp;
    const float* undamped;
    const float* feedback;
    __m128 dampK, undampedK, feedbackK;
};

/** Four samples of every comb of the first numChannels channels, reading and writing
    data + pos + offset onwards without wrapping, or, when wrapping, element by element with the
    wrap (lines of at least 4). The comb sums of samples t..t+3 go to sums. */
template <int numChannels, bool gliding, bool wrapping>
inline void fourSteps (Line (*comb)[ReverbEngine::numCombs], __m128* last, int offset, const CombDrive& drive, int t,
                       float* const* sums) noexcept
{
    __m128 in[4], damp[4], undamped[4], feedback[4];
    for (int k = 0; k < 4; ++k)
    {
        in[k] = _mm_set1_ps (drive.input[t + k]);
        damp[k] = gliding ? _mm_set1_ps (drive.damp[t + k]) : drive.dampK;
        undamped[k] = gliding ? _mm_set1_ps (drive.undamped[t + k]) : drive.undampedK;
        feedback[k] = gliding ? _mm_set1_ps (drive.feedback[t + k]) : drive.feedbackK;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        __m128 sum = _mm_setzero_ps();
        for (int h = 0; h < 2; ++h)
        {
            Line* lines = comb[c] + 4 * h;
            alignas (16) float gathered[4][4];
            __m128 r[4];
            for (int j = 0; j < 4; ++j)
            {
                if constexpr (wrapping)
                {
                    for (int k = 0, p = lines[j].pos; k < 4; ++k, p = p + 1 == lines[j].size ? 0 : p + 1)
                        gathered[j][k] = lines[j].data[p];
                    r[j] = _mm_load_ps (gathered[j]);
                }
                else
                {
                    r[j] = _mm_loadu_ps (lines[j].data + lines[j].pos + offset);
                }
            }
            // Rows are combs along time; their sum keeps the combs' order.
            for (int j = 0; j < 4; ++j)
                sum = _mm_add_ps (sum, r[j]);

            _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);
            for (int k = 0; k < 4; ++k)
                r[k] = combStep (last[2 * c + h], r[k], in[k], damp[k], undamped[k], feedback[k]);
            _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);

            for (int j = 0; j < 4; ++j)
            {
                if constexpr (wrapping)
                {
                    _mm_store_ps (gathered[j], r[j]);
                    for (int k = 0, p = lines[j].pos; k < 4; ++k, p = p + 1 == lines[j].size ? 0 : p + 1)
                        lines[j].data[p] = gathered[j][k];
                }
                else
                {
                    _mm_storeu_ps (lines[j].data + lines[j].pos + offset, r[j]);
                }
            }
        }
        _mm_storeu_ps (sums[c] + t, sum);
    }
}

/** Sample t of every comb of the first numChannels channels, advancing their positions. */
template <int numChannels, bool gliding>
inline void oneStep (Line (*comb)[ReverbEngine::numCombs], __m128* last, const CombDrive& drive, int t, float* const* sums) noexcept
{
    const __m128 in = _mm_set1_ps (drive.input[t]);
    const __m128 damp = gliding ? _mm_set1_ps (drive.damp[t]) : drive.dampK;
    const __m128 undamped = gliding ? _mm_set1_ps (drive.undamped[t]) : drive.undampedK;
    const __m128 feedback = gliding ? _mm_set1_ps (drive.feedback[t]) : drive.feedbackK;
    for (int c = 0; c < numChannels; ++c)
    {
        float sum = 0.0f;
        for (int h = 0; h < 2; ++h)
        {
            Line* lines = comb[c] + 4 * h;
            alignas (16) float v[4];
            for (int j = 0; j < 4; ++j)
                v[j] = lines[j].data[lines[j].pos];
            for (int j = 0; j < 4; ++j)
                sum += v[j];
            _mm_store_ps (v, combStep (last[2 * c + h], _mm_load_ps (v), in, damp, undamped, feedback));
            for (int j = 0; j < 4; ++j)
            {
                lines[j].data[lines[j].pos] = v[j];
                if (++lines[j].pos == lines[j].size)
                    lines[j].pos = 0;
            }
        }
        sums[c][t] = sum;
    }
}

/** n samples of every comb: four at a time, without wrap checks in stretches where no line wraps,
    then one at a time for the last few. */
template <int numChannels, bool gliding>
void runCombs (Line (*comb)[ReverbEngine::numCombs], __m128* last, const CombDrive& drive, float* const* sums, int n) noexcept
{
    int t = 0;
    const int whole = n & ~3;
    while (t < whole)
    {
        int run = (whole - t) / 4;
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < ReverbEngine::numCombs; ++j)
                run = std::min (run, (comb[c][j].size - comb[c][j].pos) / 4);

        if (run == 0)
        {
            fourSteps<numChannels, gliding, true> (comb, last, 0, drive, t, sums);
            for (int c = 0; c < numChannels; ++c)
                for (auto& line : comb[c])
                    if ((line.pos += 4) >= line.size)
                        line.pos -= line.size;
            t += 4;
            continue;
        }

        for (int k = 0; k < run; ++k)
            fourSteps<numChannels, gliding, false> (comb, last, 4 * k, drive, t + 4 * k, sums);
        for (int c = 0; c < numChannels; ++c)
            for (auto& line : comb[c])
                if ((line.pos += 4 * run) == line.size)
                    line.pos = 0;
        t += 4 * run;
    }
    for (; t < n; ++t)
        oneStep<numChannels, gliding> (comb, last, drive, t, sums);
}

/** The four all-passes in series over x[0..n): stage by stage along time, in stretches up to a
    line's wrap, inside which no sample of the line is both written and read. */
void runAllPasses (Line* lines, float* x, int n) noexcept
{
    for (int s = 0; s < ReverbEngine::numAllPasses; ++s)
    {
        Line& line = lines[s];
        for (int t = 0; t < n;)
        {
            const int length = std::min (n - t, line.size - line.pos);
            float* data = line.data + line.pos;
            float* in = x + t;
            alongTime (length, [&] (int i, auto width) {
                __m128 held = load (data + i, width);
                store (in + i, allPassStep (load (in + i, width), held), width);
                store (data + i, held, width);
            });
            t += length;
            if ((line.pos += length) == line.size)
                line.pos = 0;
        }
    }
}

/** The smoothed value's next n samples, as juce::Reverb draws them one per sample. */
void fillGlide (juce::SmoothedValue<float>& value, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = value.getNextValue();
}
}   // namespace

ReverbEngine::ReverbEngine()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void ReverbEngine::setParameters (const Parameters& newParameters) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    updateDamping();
}

void ReverbEngine::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (parameters.freezeMode >= 0.5f)
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void ReverbEngine::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    // FreeVerb's tuning at 44.1 kHz; the right channel's lines are a little longer.
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;
    // At least 4 samples (juce::Reverb has no working line below about 200 Hz anyway), so four
    // consecutive samples of a line are always distinct.
    const auto size = [intSampleRate] (int tuning) { return std::max (4, (intSampleRate * tuning) / 44100); };

    size_t total = 0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < numCombs; ++i)
            total += (size_t) (comb[c][i].size = size (combTunings[i] + c * stereoSpread));
        for (int i = 0; i < numAllPasses; ++i)
            total += (size_t) (allPass[c][i].size = size (allPassTunings[i] + c * stereoSpread));
    }
    memory.assign (total, 0.0f);

    float* next = memory.data();
    for (int c = 0; c < 2; ++c)
    {
        for (auto& line : comb[c])
        {
            line.data = next;
            next += line.size;
        }
        for (auto& line : allPass[c])
        {
            line.data = next;
            next += line.size;
        }
    }
    reset();

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void ReverbEngine::reset() noexcept
{
    // Silent lines sound the same from any position, so all start at 0.
    std::fill (memory.begin(), memory.end(), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        for (auto& line : comb[c])
            line.pos = 0;
        for (auto& line : allPass[c])
            line.pos = 0;
        std::fill (std::begin (combLast[c]), std::end (combLast[c]), 0.0f);
    }
}

void ReverbEngine::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);
    float* channels[] = { left, right };
    process<2> (channels, numSamples);
}

void ReverbEngine::processMono (float* samples, int numSamples) noexcept
{
    jassert (samples != nullptr);
    process<1> (&samples, numSamples);
}

template <int numChannels>
void ReverbEngine::process (float* const* channels, int numSamples) noexcept
{
    for (int done = 0; done < numSamples; done += stretch)
    {
        float* part[(size_t) numChannels];
        for (int c = 0; c < numChannels; ++c)
            part[c] = channels[c] + done;
        processStretch<numChannels> (part, std::min (stretch, numSamples - done));
    }
}

template <int numChannels>
void ReverbEngine::processStretch (float* const* channels, int n) noexcept
{
    alignas (16) float input[stretch], sums[(size_t) numChannels][stretch];
    float* sum[(size_t) numChannels];
    for (int c = 0; c < numChannels; ++c)
        sum[c] = sums[c];

    const __m128 gainK = _mm_set1_ps (gain);
    alongTime (n, [&] (int i, auto width) {
        __m128 x = load (channels[0] + i, width);
        if constexpr (numChannels == 2)
            x = _mm_add_ps (x, load (channels[1] + i, width));
        store (input + i, _mm_mul_ps (x, gainK), width);
    });

    // Combs: their damping state stays in registers for the stretch.
    __m128 last[(size_t) (2 * numChannels)];
    for (int g = 0; g < 2 * numChannels; ++g)
        last[g] = _mm_load_ps (&combLast[0][0] + 4 * g);

    alignas (16) float damp[stretch], undamped[stretch], roomFeedback[stretch];
    const float dampTarget = damping.getTargetValue(), feedbackTarget = feedback.getTargetValue();
    const CombDrive drive { input,
                            damp,
                            undamped,
                            roomFeedback,
                            _mm_set1_ps (dampTarget),
                            _mm_set1_ps (1.0f - dampTarget),
                            _mm_set1_ps (feedbackTarget) };
    if (damping.isSmoothing() || feedback.isSmoothing())
    {
        fillGlide (damping, damp, n);
        fillGlide (feedback, roomFeedback, n);
        for (int i = 0; i < n; ++i)
            undamped[i] = 1.0f - damp[i];
        runCombs<numChannels, true> (comb, last, drive, sum, n);
    }
    else
    {
        runCombs<numChannels, false> (comb, last, drive, sum, n);
    }

    for (int g = 0; g < 2 * numChannels; ++g)
        _mm_store_ps (&combLast[0][0] + 4 * g, last[g]);

    for (int c = 0; c < numChannels; ++c)
        runAllPasses (allPass[c], sum[c], n);

    // Levels: out * wet1 + other * wet2 + dry input * dry (mono: out * wet1 + input * dry).
    alignas (16) float dry[stretch], wet1[stretch], wet2[stretch];
    const bool gliding = dryGain.isSmoothing() || wetGain1.isSmoothing() || (numChannels == 2 && wetGain2.isSmoothing());
    if (gliding)
    {
        fillGlide (dryGain, dry, n);
        fillGlide (wetGain1, wet1, n);
        if constexpr (numChannels == 2)
            fillGlide (wetGain2, wet2, n);
    }
    const __m128 dryK = _mm_set1_ps (dryGain.getTargetValue()), wet1K = _mm_set1_ps (wetGain1.getTargetValue()),
                 wet2K = _mm_set1_ps (wetGain2.getTargetValue());
    alongTime (n, [&] (int i, auto width) {
        const __m128 d = gliding ? load (dry + i, width) : dryK;
        const __m128 w1 = gliding ? load (wet1 + i, width) : wet1K;
        const __m128 a = load (sum[0] + i, width);
        if constexpr (numChannels == 2)
        {
            const __m128 w2 = gliding ? load (wet2 + i, width) : wet2K;
            const __m128 b = load (sum[1] + i, width);
            store (channels[0] + i, _mm_add_ps (_mm_add_ps (_mm_mul_ps (a, w1), _mm_mul_ps (b, w2)), _mm_mul_ps (load (channels[0] + i, width), d)), width);
            store (channels[1] + i, _mm_add_ps (_mm_add_ps (_mm_mul_ps (b, w1), _mm_mul_ps (a, w2)), _mm_mul_ps (load (channels[1] + i, width), d)), width);
        }
        else
        {
            store (channels[0] + i, _mm_add_ps (_mm_mul_ps (a, w1), _mm_mul_ps (load (channels[0] + i, width), d)), width);
        }
    });
}
