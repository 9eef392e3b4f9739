#include "effects/time/OctaveRead.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The octave read must give the same bits at every register width, or a processor's width
// would move the stutter's sound: compared against the one-at-a-time form over every start,
// length and a source laced with what the read must refuse.
TEST (OctaveRead, EveryRegisterWidthGivesTheSameBitsAsOneOutputAtATime)
{
    constexpr int longest = 70;
    std::vector<float> source (2 * longest + 8);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = std::sin (0.37f * (float) k) * (k % 11 == 3 ? 250.0f : 0.9f);
    const float inf = std::numeric_limits<float>::infinity();
    source[40] = std::numeric_limits<float>::quiet_NaN();
    source[61] = inf;
    source[77] = -inf;
    source[90] = std::numeric_limits<float>::denorm_min();
    source[101] = -0.0f;
    const float* src = source.data() + 1;   // the read reaches one sample back

    struct Design { float c0, c1; };
    for (const auto design : { Design { 0.5f, 0.5f }, Design { 0.7137f, 0.2863f }, Design { 1.0f, 0.0f } })
        for (const float frac : { 0.0f, 0.25f, 0.999999f })
            for (int width : { 4, 8, 16 })
            {
                if (! OctaveRead::canRunWidth (width))
                    continue;
                for (int from = 1; from <= 5; ++from)
                    for (int n = from; n <= longest; ++n)
                    {
                        std::vector<float> got ((size_t) n + 1, 123.0f);
                        OctaveRead::run (src, got.data(), from, n, design.c0, design.c1, frac, width);
                        for (int i = 0; i <= n; ++i)
                        {
                            const float want = i < from || i == n ? 123.0f : OctaveRead::one (src, i, design.c0, design.c1, frac);
                            ASSERT_EQ (0, std::memcmp (&got[(size_t) i], &want, sizeof (float)))
                                << "width " << width << ", from " << from << ", n " << n << ", output " << i << ": " << got[(size_t) i] << " against " << want;
                        }
                    }
            }
    EXPECT_FALSE (OctaveRead::canRunWidth (5));
}
