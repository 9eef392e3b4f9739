#include "effects/WideMix.h"
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

// Every width must add exactly as one sample at a time, touch nothing past the run, and clear
// only what it mixed: a stray write would land in a neighbouring ring slot or channel.
TEST (WideMix, EveryRegisterWidthAddsAndClearsExactlyTheRun)
{
    constexpr int longest = 70, guard = 3;
    std::vector<float> a (longest + 2 * guard), b (longest + 2 * guard);
    for (size_t k = 0; k < a.size(); ++k)
    {
        a[k] = 0.1f * (float) k - 2.3f;
        b[k] = 1.0f / (1.0f + (float) k) - 0.37f;
    }
    a[9] = std::numeric_limits<float>::quiet_NaN();
    b[20] = std::numeric_limits<float>::infinity();
    b[31] = std::numeric_limits<float>::denorm_min();
    a[40] = -0.0f;
    b[40] = -0.0f;

    for (int width : { 4, 8, 16 })
    {
        if (! WideMix::canRunWidth (width))
            continue;
        for (bool clear : { false, true })
            for (int n = 0; n <= longest; ++n)
            {
                auto dest = a, src = b, wantDest = a, wantSrc = b;
                for (int i = guard; i < guard + n; ++i)
                {
                    wantDest[(size_t) i] += b[(size_t) i];
                    if (clear)
                        wantSrc[(size_t) i] = 0.0f;
                }
                if (clear)
                    WideMix::addAndClear (dest.data() + guard, src.data() + guard, n, width);
                else
                    WideMix::add (dest.data() + guard, src.data() + guard, n, width);
                ASSERT_EQ (0, std::memcmp (dest.data(), wantDest.data(), dest.size() * sizeof (float))) << "width " << width << ", n " << n;
                ASSERT_EQ (0, std::memcmp (src.data(), wantSrc.data(), src.size() * sizeof (float))) << "width " << width << ", n " << n << ", clear " << clear;
            }
    }
    EXPECT_FALSE (WideMix::canRunWidth (3));
}
