#include "ui/style/StyleSheet.h"
#include <benchmark/benchmark.h>

// One palette build: palette, 90 icons and 71 standard ids. The colour panel runs one on every
// slider move, so it must stay far below a 16 ms frame.
static void BM_StyleSheet_BuildColors (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet sheet;
    // Alternating light and dark seeds, so every build really changes every colour.
    const juce::Colour seeds[] = { juce::Colour (0xff203a5c), juce::Colour (0xffd0b070) };
    size_t i = 0;
    for (auto _ : state)
    {
        sheet.buildColors (seeds[i++ % 2]);
        benchmark::DoNotOptimize (sheet.textColour);
    }
}
BENCHMARK (BM_StyleSheet_BuildColors)->Unit (benchmark::kMicrosecond);
