/*
 * Feeds the same signal to juce::Reverb and to ReverbEngine and compares their outputs sample by
 * sample. Each Case gives a rate, a channel layout, starting parameters, a cycle of block sizes
 * and a list of events that change parameters or rate mid-stream. Both engines get identical calls
 * in identical order, on separate copies of the input because they process in place. A final check
 * that the reference altered its input keeps two engines that do nothing from passing.
 */
#include "effects/time/ReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Parameters = ReverbEngine::Parameters;

// The default levels are fully wet with no dry signal, so a comparison sees the reverb alone
// unless a case asks for a mix.
Parameters makeParameters (float room, float damping, float width, float freeze, float wet = 1.0f, float dry = 0.0f)
{
    Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.width = width;
    p.freezeMode = freeze;
    p.wetLevel = wet;
    p.dryLevel = dry;
    return p;
}

/** Something to do to both engines before the sample `at`: new parameters, or a new rate. */
struct Event
{
    // Events must be listed in ascending order of this position, since the loop looks at just the
    // next one.
    int at;
    Parameters parameters;
    // Zero means the rate stays as it is; a positive value calls setSampleRate even if the rate is
    // unchanged.
    double rate = 0.0;
};

struct Case
{
    const char* name;
    double rate;
    bool stereo;
    Parameters start;
    std::vector<int> blocks;   // cycled
    std::vector<Event> events;
    double seconds = 1.0;
};

/** Noise bursts with silent gaps (so tails and freezing show), an impulse, and a full-scale run. */
std::vector<float> testSignal (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        // The pattern starts again every 20000 samples, so a 48000-sample run holds two whole
        // patterns and the first 8000 samples of a third.
        const int phase = i % 20000;
        if (phase < 3000)
            x[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        else if (phase == 9000)
            x[(size_t) i] = 1.0f;
        else if (phase >= 15000 && phase < 15400)
            x[(size_t) i] = (i & 1) ? 1.0f : -1.0f;
    }
    return x;
}
}   // namespace

// Our engine against juce::Reverb itself: every sample must be the very same float, whatever the
// block sizes, channel count, rate, parameters, freezing and changes mid-stream.
TEST (ReverbEngine, GivesJuceReverbsOutputSampleForSample)
{
    const auto defaults = Parameters();
    const auto ours = makeParameters (0.5f, 0.5f, 0.5f, 0.0f);
    const auto bigBright = makeParameters (0.95f, 0.1f, 1.0f, 0.0f);
    const auto smallDark = makeParameters (0.1f, 0.9f, 0.0f, 0.0f, 0.6f, 0.3f);
    const auto frozen = makeParameters (0.7f, 0.4f, 0.8f, 1.0f);

    const Case cases[] = {
        { "defaults, 44.1 kHz, blocks of 256", 44100.0, true, defaults, { 256 }, {} },
        { "as the reverb drives it, 48 kHz, odd blocks, settings move mid-stream", 48000.0, true, ours,
          { 1, 3, 64, 255, 500, 7, 4096 }, { { 20011, bigBright }, { 20100, smallDark }, { 33333, ours } } },
        { "96 kHz, freeze on then off", 96000.0, true, bigBright, { 512, 129 },
          { { 30000, frozen }, { 70000, bigBright } }, 1.2 },
        { "mono, 48 kHz, freeze and width change", 48000.0, false, smallDark, { 17, 256, 2 },
          { { 10000, frozen }, { 25000, ours } } },
        { "mono, 44.1 kHz, blocks of 1", 44100.0, false, defaults, { 1 }, { { 12345, bigBright } }, 0.5 },
        { "re-tuned mid-stream to the same rate and then to another", 48000.0, true, ours, { 300, 77 },
          { { 15001, ours, 48000.0 }, { 30000, bigBright, 96000.0 } } },
        { "11.025 kHz: all-pass lines shorter than a block", 11025.0, true, bigBright, { 1000, 333 }, {} },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        juce::Reverb reference;
        ReverbEngine engine;
        reference.setParameters (k.start);
        engine.setParameters (k.start);
        reference.setSampleRate (k.rate);
        engine.setSampleRate (k.rate);

        // Fixed by the starting rate; a later change of rate does not alter how many samples are
        // run.
        const int length = (int) (k.rate * k.seconds);
        const auto left = testSignal (length, 1);
        const auto right = testSignal (length, 2);
        // In a mono case the second vector is just filler: neither the processing nor the
        // comparison touches it.
        std::vector<float> expected[] = { left, k.stereo ? right : left };
        std::vector<float> actual[] = { left, k.stereo ? right : left };

        size_t nextEvent = 0, nextBlock = 0;
        for (int at = 0; at < length;)
        {
            // A loop rather than a single test, so that events sharing a position are all applied
            // before the next sample.
            while (nextEvent < k.events.size() && k.events[nextEvent].at <= at)
            {
                const auto& e = k.events[nextEvent++];
                reference.setParameters (e.parameters);
                engine.setParameters (e.parameters);
                if (e.rate > 0.0)
                {
                    reference.setSampleRate (e.rate);
                    engine.setSampleRate (e.rate);
                }
            }
            // A block is cut short at the next event, so the change lands on its exact sample. In
            // the second case the block of 255 starting at 19772 shrinks to 239 and ends at 20011.
            // The size is at least 1, because events already due were consumed above.
            int n = std::min (k.blocks[nextBlock++ % k.blocks.size()], length - at);
            if (nextEvent < k.events.size())
                n = std::min (n, k.events[nextEvent].at - at);
            if (k.stereo)
            {
                reference.processStereo (expected[0].data() + at, expected[1].data() + at, n);
                engine.processStereo (actual[0].data() + at, actual[1].data() + at, n);
            }
            else
            {
                reference.processMono (expected[0].data() + at, n);
                engine.processMono (actual[0].data() + at, n);
            }
            at += n;
        }

        for (int c = 0; c < (k.stereo ? 2 : 1); ++c)
        {
            float worst = 0.0f, loudest = 0.0f;
            int firstDifference = -1;
            for (size_t i = 0; i < (size_t) length; ++i)
            {
                const float d = std::abs (actual[c][i] - expected[c][i]);
                // Any comparison with NaN is false, so the negated form lets it in, where d >
                // worst would miss it.
                if (! (d <= worst))   // a NaN counts as a difference too
                {
                    // Infinity stays above any later finite difference, so the recorded worst
                    // cannot drop back.
                    worst = std::isnan (d) ? INFINITY : d;
                    if (firstDifference < 0)
                        firstDifference = (int) i;
                }
                // Measures how far the reference moved from its dry input, not how loud its output
                // is.
                loudest = std::max (loudest, std::abs (expected[c][i] - (c == 0 ? left : right)[i]));
            }
            // Zero is required without tolerance, though 0.0 and -0.0 compare as equal here.
            EXPECT_EQ (worst, 0.0f) << "channel " << c << ", first difference at sample " << firstDifference;
            EXPECT_GT (loudest, 0.05f) << "channel " << c << ": the reverb should change the signal";
        }
    }
}
