#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <initializer_list>
#include <iterator>

// Fixed outputs on fixed noise, so that work on the cost of these effects cannot move their sound.
namespace output_pins
{
/** Reproducible noise at 0.4, the level the benchmarks use. */
inline float noise (int c, juce::int64 i)
{
    auto h = (juce::uint32) (i * 2654435761u) ^ ((juce::uint32) c * 40503u + 17u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 0.4f * ((float) (h & 0xffffu) / 32767.5f - 1.0f);
}

struct Pin
{
    double sumOfMagnitudes;
    std::array<float, 4> samples;   // at pinnedAt, channel 0 then 1 alternately
};
inline constexpr std::array<int, 4> pinnedAt { 3, 1000, 2501, 4095 };

/** The last 4096 of `total` samples of output, in blocks of the given lengths (cycled); pinnedAt
    counts within those 4096. */
template <typename Process>
Pin fingerprint (Process&& process, std::initializer_list<int> lengths, juce::int64 total = 4096)
{
    juce::AudioBuffer<float> out (2, 4096);
    juce::int64 done = 0;
    const juce::int64 kept = total - 4096;
    for (auto it = lengths.begin(); done < total; it = (std::next (it) == lengths.end() ? lengths.begin() : std::next (it)))
    {
        const int n = (int) juce::jmin ((juce::int64) *it, total - done);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, noise (c, done + i));
        process (block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (done + i >= kept)
                    out.setSample (c, (int) (done + i - kept), block.getSample (c, i));
        done += n;
    }
    Pin p {};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            p.sumOfMagnitudes += std::abs ((double) out.getSample (c, i));
    for (size_t k = 0; k < pinnedAt.size(); ++k)
        p.samples[k] = out.getSample ((int) (k % 2), pinnedAt[k]);
    return p;
}

inline void expectPinned (const Pin& got, const Pin& want, const std::string& name)
{
    char text[200];
    std::snprintf (text, sizeof (text), "%s gave { %.9g, { %.9gf, %.9gf, %.9gf, %.9gf } }", name.c_str(), got.sumOfMagnitudes,
                   (double) got.samples[0], (double) got.samples[1], (double) got.samples[2], (double) got.samples[3]);
    EXPECT_NEAR (got.sumOfMagnitudes, want.sumOfMagnitudes, 1.0e-5 * want.sumOfMagnitudes) << text;
    for (size_t k = 0; k < want.samples.size(); ++k)
        EXPECT_NEAR (got.samples[k], want.samples[k], 2.0e-6f) << text << ", sample " << pinnedAt[k];
}
}   // namespace output_pins
