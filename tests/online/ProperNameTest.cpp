#include "online/ProperName.h"

#include <gtest/gtest.h>

TEST (ProperName, FollowsTheCanonicalSpelling)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "", "" },
        { "myPreset", "My Preset" },
        { "my_preset", "My Preset" },
        { "my  great_Preset", "My Great Preset" },
        { "ABC preset", "ABC Preset" },
        { "Bass 2", "Bass 2" },
        { "_abc", " Abc" },
        { "warm pad__ ", "Warm Pad" },
        { "x", "X" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toProperName (c.in), juce::String (c.out)) << c.in;
}
