/*
 * Checks the conversion of preset-style names into spaced, capitalised words through a table of
 * inputs and exact results.
 */
#include "online/ProperName.h"

#include <gtest/gtest.h>

TEST (ProperName, FollowsTheCanonicalSpelling)
{
    // A leading underscore survives as a space, while trailing separators vanish. "abC" splits
    // into "Ab C", but "aB" becomes "AB" with no split.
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
        // The name rule's own examples.
        { "my_presetName", "My Preset Name" },
        { "hello  world", "Hello World" },
        { "ALL CAPS", "ALL CAPS" },
        { "aB", "AB" },
        { "abC", "Ab C" },
        { "x_Y", "X Y" },
        { "trailing_", "Trailing" },
        { "_lead", " Lead" },
        { "a1b", "A1b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toProperName (c.in), juce::String (c.out)) << c.in;
}
