/*
 * Checks the wavetable generator: the shapes it renders, the smoothing of their jumps, the lookup
 * by angle, and the handing over of tables between threads. Settings are atomics that may be
 * written at any time, but they reach the output only when a render pass has read them and
 * published its table. A test therefore changes settings, asks for a pass, waits for the hand-over
 * and then reads with getValueAt. The waits poll a counter of published tables and need no message
 * loop.
 */
#include <gtest/gtest.h>

#include "WaveGeneratorWait.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

using namespace wave_testing;

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Renders one wave and reads it back entry by entry. The blep switch is set before setWaveType, as
// that call starts the pass. The first wait shows that setWaveType asks for a pass by itself; the
// second makes sure the table read below was rendered from both settings and not by a pass that
// was already running.
std::array<float, WaveGenerator::tableLength> renderTable (WaveGenerator& generator, int type, bool blep)
{
    waitUntilSettled (generator);
    const int before = generator.getNumTablesHandedOver();
    generator.blepEnabled = blep;
    generator.setWaveType (type);
    EXPECT_TRUE (waitForHandOvers (generator, before + 1));
    EXPECT_TRUE (waitForFreshTable (generator));

    std::array<float, WaveGenerator::tableLength> table {};
    // These angles fall on the table's own entries, so interpolation between neighbours doesn't
    // blur the result.
    for (int i = 0; i < WaveGenerator::tableLength; ++i)
        table[(size_t) i] = generator.getValueAt ((float) i / (float) WaveGenerator::tableLength * twoPi);
    return table;
}

// Energy of the harmonics from a quarter of the table's rate (Nyquist/2) up to Nyquist.
double upperHalfEnergy (const std::array<float, WaveGenerator::tableLength>& table)
{
    constexpr int n = WaveGenerator::tableLength;
    double energy = 0.0;
    // A plain Fourier sum over bins 256 to 511 of a 1024-entry table. The result is not
    // normalised, so it is only good for comparing two tables.
    for (int k = n / 4; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // The whole cycles are taken out of j * k before the multiplication, which keeps the
            // angle below 2 pi and the sine and cosine accurate.
            const double angle = 2.0 * juce::MathConstants<double>::pi * (double) ((j * k) % n) / n;
            re += table[(size_t) j] * std::cos (angle);
            im -= table[(size_t) j] * std::sin (angle);
        }
        energy += re * re + im * im;
    }
    return energy;
}
} // namespace

TEST (WaveGenerator, EachShapeMatchesItsDefinitionAtTheQuarterPhases)
{
    struct Case
    {
        int type;
        std::array<float, 4> expected; // at phases 0, 0.25, 0.5 and 0.75 of the cycle
    };
    // At a jump the entry holds the value after it: the rising saw follows twice the phase, 0.5 at
    // a quarter, and is already at -1 at the half. Smoothing is switched off below because it
    // would start the jump from the old value.
    const Case cases[] = {
        { WaveGenerator::Sine,     { 0.0f, 1.0f, 0.0f, -1.0f } },
        { WaveGenerator::SawDown,  { 0.0f, -0.5f, 1.0f, 0.5f } },
        { WaveGenerator::SawUp,    { 0.0f, 0.5f, -1.0f, -0.5f } },
        { WaveGenerator::Triangle, { 0.0f, 1.0f, 0.0f, -1.0f } },
        { WaveGenerator::Square,   { 1.0f, 1.0f, -1.0f, -1.0f } },
    };

    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        renderTable (generator, c.type, false);
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR (generator.getValueAt ((float) q * twoPi / 4.0f), c.expected[(size_t) q], 1.0e-5f) << "phase " << q * 0.25;
    }

    const auto noise = renderTable (generator, WaveGenerator::Noise, false);
    // Both start at the opposite end of the range, so the first sample replaces them. The spread
    // check after the loop rules out a constant or silent table.
    float low = 1.0f, high = -1.0f;
    for (float v : noise)
    {
        EXPECT_GE (v, -1.0f);
        EXPECT_LT (v, 1.0f);
        low = std::min (low, v);
        high = std::max (high, v);
    }
    EXPECT_GT (high - low, 1.0f);

    const auto noiseAgain = renderTable (generator, WaveGenerator::Noise, false);
    EXPECT_NE (noise, noiseAgain) << "each pass draws fresh noise";
}

TEST (WaveGenerator, NewGeneratorRendersABandLimitedSquare)
{
    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));

    EXPECT_EQ (generator.waveType.load(), WaveGenerator::Square);
    EXPECT_EQ (generator.getLastStepLength(), 80);

    const auto at = [&generator] (int index) { return generator.getValueAt ((float) index / 1024.0f * twoPi); };
    // Each jump starts at the old value and settles on the new one within the step length.
    EXPECT_GT (at (512), 0.9f);
    // The jump down starts at entry 512 and has settled 80 entries later. The jump up starts at
    // entry 0, so entry 0 still has the -1 from the end of the cycle, where the unsmoothed square
    // has +1.
    EXPECT_NEAR (at (512 + 80), -1.0f, 0.02f);
    EXPECT_LT (at (0), -0.9f);
    EXPECT_NEAR (at (80), 1.0f, 0.02f);
    EXPECT_NEAR (at (256), 1.0f, 1.0e-3f);
    EXPECT_NEAR (at (800), -1.0f, 1.0e-3f);
}

TEST (WaveGenerator, StepLengthFollowsOvertoneDepth)
{
    // Length goes inversely with depth: 128 gives 80 and 64 gives 161. In the last row the same
    // rule would give 34 for 300; the 40 shows that the depth is capped.
    const std::pair<float, int> cases[] = { { 128.0f, 80 }, { 64.0f, 161 }, { 8.0f, 1288 }, { 4.0f, 2576 }, { 300.0f, 40 } };

    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));
    for (auto [depth, length] : cases)
    {
        generator.blepOvertoneDepth = depth;
        renderTable (generator, WaveGenerator::Square, true);
        EXPECT_EQ (generator.getLastStepLength(), length) << "depth " << depth;
        // Lengths 1288 and 2576 are longer than the table itself, so these steps reach past its
        // end. Reading across the whole cycle checks that this leaves no invalid values behind.
        for (int i = 0; i < 1024; i += 7)
            EXPECT_TRUE (std::isfinite (generator.getValueAt ((float) i / 1024.0f * twoPi)));
    }
}

TEST (WaveGenerator, BandLimitedSawHasFarLessEnergyAboveHalfNyquist)
{
    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));

    const auto naive = renderTable (generator, WaveGenerator::SawUp, false);
    const auto limited = renderTable (generator, WaveGenerator::SawUp, true);

    const double ratioDb = 10.0 * std::log10 (upperHalfEnergy (limited) / upperHalfEnergy (naive));
    std::cout << "band-limited saw vs naive saw, energy above Nyquist/2: " << ratioDb << " dB" << std::endl;
    RecordProperty ("upperHalfEnergyDb", juce::String (ratioDb, 1).toStdString());
    // -20 dB means at most a hundredth of the unsmoothed saw's energy in that band.
    EXPECT_LT (ratioDb, -20.0);

    // Away from the jump the band-limited saw is the naive one.
    for (int i = 100; i < 500; i += 50)
        EXPECT_NEAR (limited[(size_t) i], naive[(size_t) i], 1.0e-3f);
}

TEST (WaveGenerator, LookupInterpolatesAndWrapsAnyAngle)
{
    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));
    renderTable (generator, WaveGenerator::Sine, false);

    const float step = twoPi / 1024.0f;
    const float a = generator.getValueAt (10.0f * step), b = generator.getValueAt (11.0f * step);
    // Halfway between two entries the result is their mean, so the lookup is linear. The wrapped
    // angles get a wider tolerance because adding a full turn costs float precision.
    EXPECT_NEAR (generator.getValueAt (10.5f * step), 0.5f * (a + b), 1.0e-6f);
    EXPECT_NEAR (generator.getValueAt (twoPi + 10.0f * step), a, 1.0e-5f);
    EXPECT_NEAR (generator.getValueAt (-twoPi + 10.0f * step), a, 1.0e-5f);
    // NaN must not be turned into a table index; it reads as angle 0.
    EXPECT_EQ (generator.getValueAt (std::nanf ("")), generator.getValueAt (0.0f));
}

TEST (WaveGenerator, RequestDuringAPassIsNotLost)
{
    WaveGenerator generator;
    ASSERT_TRUE (waitForHandOvers (generator, 1));
    generator.blepEnabled = false;
    generator.waveType = WaveGenerator::Sine;

    // Many changes in quick succession: whichever pass is running, the last setting must show.
    for (int i = 0; i < 50; ++i)
    {
        generator.toneRatio = (i % 2 == 0) ? 1.0f : 2.0f;
        generator.requestRender();
    }
    generator.toneRatio = 2.0f;
    generator.requestRender();

    // Watched, not asked for again: a further request would hide a lost one. Passes still
    // running may publish older settings for a while; once they stop, the table in use must
    // show the last setting: two cycles per table, so a quarter of the first cycle is at an
    // eighth of the table.
    int handOvers = -1;
    // The count of -1 can't match a real one, so the first poll restarts the quiet period. The
    // subtraction below is unsigned and stays right when the millisecond counter wraps.
    auto quietSince = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (waitUntil ([&] {
        const auto now = juce::Time::getMillisecondCounter();
        if (const int count = generator.getNumTablesHandedOver(); count != handOvers)
        {
            handOvers = count;
            quietSince = now;
        }
        // A stale table with one cycle would give sin(pi / 4), about 0.707, at this angle, so the
        // value 1 tells the two settings apart. The 200 ms of quiet keeps an early match from
        // counting while passes are still publishing.
        return now - quietSince >= 200 && std::abs (generator.getValueAt (twoPi / 8.0f) - 1.0f) < 1.0e-4f;
    }, 10000));
    EXPECT_NEAR (generator.getValueAt (twoPi / 8.0f), 1.0f, 1.0e-4f);
}

TEST (WaveGenerator, ReadersStayInsideTheWaveWhileTablesChange)
{
    WaveGenerator generator;
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    // Reading starts at once, without waiting for a first table, so a new generator must already
    // return usable values. The thread counts bad values and the test checks the count after join.
    // Between here and join no ASSERT may be used: returning with a joinable thread ends the
    // program.
    std::thread reader ([&] {
        float angle = 0.0f;
        while (! stop.load())
        {
            const float v = generator.getValueAt (angle);
            // Band-limited jumps overshoot a little; a torn or freed table would not stay near the wave.
            if (! std::isfinite (v) || std::abs (v) > 1.2f)
                ++bad;
            angle = std::fmod (angle + 0.01f, twoPi);
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        // The remainder leaves out Noise and cycles through the waves before it. The short sleep
        // lets passes finish, so tables really are swapped under the reader.
        generator.setWaveType (i % WaveGenerator::Noise);
        juce::Thread::sleep (2);
    }
    // The reader keeps going until the last tables have been published, then is joined before the
    // generator goes out of scope.
    waitUntilSettled (generator);
    stop = true;
    reader.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (WaveGenerator, SceneRoundTripsAndClampsDamagedTypes)
{
    WaveGenerator source;
    source.waveType = WaveGenerator::Triangle;
    source.masterPitchOffset = 2.0f;
    source.toneRatio = 2.0f * std::pow (2.0f, 7.0f / 12.0f);
    source.volume = 0.25f;
    source.pan = 0.3f;
    source.skew = -0.5f;
    source.blepOvertoneDepth = 32.0f;
    source.phaseAngleTarget = 1.5f;
    source.stereo = true;

    juce::ValueTree node ("WaveGenProcessor");
    source.saveScene (node);
    // The ratio is 2 * 2^(7/12), but the master offset of 2 is divided out before storing, which
    // leaves 7 semitones. Loading multiplies it back in; storing the full 19 would apply the
    // octave twice.
    EXPECT_NEAR ((double) node["toneOffset"], 7.0, 1.0e-4);
    EXPECT_EQ ((int) node["waveType"], 3);

    WaveGenerator loaded;
    loaded.loadScene (node);
    EXPECT_EQ (loaded.waveType.load(), WaveGenerator::Triangle);
    EXPECT_FLOAT_EQ (loaded.masterPitchOffset.load(), 2.0f);
    EXPECT_NEAR (loaded.toneRatio.load(), source.toneRatio.load(), 1.0e-4f);
    EXPECT_FLOAT_EQ (loaded.volume.load(), 0.25f);
    EXPECT_FLOAT_EQ (loaded.pan.load(), 0.3f);
    EXPECT_FLOAT_EQ (loaded.skew.load(), -0.5f);
    EXPECT_FLOAT_EQ (loaded.blepOvertoneDepth.load(), 32.0f);
    EXPECT_FLOAT_EQ (loaded.phaseAngleTarget.load(), 1.5f);
    EXPECT_TRUE (loaded.stereo.load());

    // Missing keys: sine, no pitch offsets, depth 64; volume, pan, skew and phase are kept.
    loaded.loadScene (juce::ValueTree ("WaveGenProcessor"));
    EXPECT_EQ (loaded.waveType.load(), WaveGenerator::Sine);
    EXPECT_FLOAT_EQ (loaded.masterPitchOffset.load(), 1.0f);
    EXPECT_FLOAT_EQ (loaded.toneRatio.load(), 1.0f);
    EXPECT_FLOAT_EQ (loaded.blepOvertoneDepth.load(), 64.0f);
    EXPECT_FALSE (loaded.stereo.load());
    EXPECT_TRUE (loaded.hardSync.load());
    EXPECT_FLOAT_EQ (loaded.volume.load(), 0.25f);
    EXPECT_FLOAT_EQ (loaded.phaseAngleTarget.load(), 1.5f);

    // Numbers outside the known types go to the nearest end: 17 becomes 5 and -3 becomes 0.
    for (auto [stored, expected] : { std::pair { 17, 5 }, std::pair { -3, 0 } })
    {
        juce::ValueTree damaged ("WaveGenProcessor");
        damaged.setProperty ("waveType", stored, nullptr);
        loaded.loadScene (damaged);
        EXPECT_EQ (loaded.waveType.load(), expected);
    }
    // Loading may have set off several passes; the lookup afterwards checks that they left a
    // readable table.
    waitUntilSettled (loaded);
    EXPECT_TRUE (std::isfinite (loaded.getValueAt (1.0f)));
}
