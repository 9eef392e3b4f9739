#include "BenchHelpers.h"
#include "ui/frame/PadDetailsRow.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A chain of four slots, the first two with the gain effect, its rows expanded. */
void fillChain (EffectsHost& chain, juce::AudioPlayHead& host)
{
    installGain (chain, 0, host, 48000.0, 256);
    installGain (chain, 1, host, 48000.0, 256);
    while (chain.getNumSlots() < 4)
        chain.addEffect();
    for (int i = 2; i < 6; ++i)
        chain.uiState.setProperty ("width" + juce::String (i), 250, nullptr);
}
}   // namespace

// One paint of a details strip showing a chain of four slots, everything inside it included.
static void BM_DetailsRow_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    RunningHost host;
    {
        EffectsHost chain;
        fillChain (chain, host);
        PadDetailsRow strip;
        strip.setBounds (0, 0, 1400, 160);
        strip.setEffectsHost (&chain);

        juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            strip.paintEntireComponent (g, false);
        }
    }
}
BENCHMARK (BM_DetailsRow_Paint)->Unit (benchmark::kMillisecond);

// One switch of a details strip from one chain of four slots to another: the shown chain's
// layout saved, its tiles deleted, the other's built, restored and laid out.
static void BM_DetailsRow_SwitchChains (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    RunningHost host;
    {
        EffectsHost first, second;
        fillChain (first, host);
        fillChain (second, host);
        PadDetailsRow strip;
        strip.setBounds (0, 0, 1400, 160);
        strip.setEffectsHost (&first);

        bool toSecond = true;
        for (auto _ : state)
        {
            strip.setEffectsHost (toSecond ? &second : &first);
            toSecond = ! toSecond;
        }
    }
}
BENCHMARK (BM_DetailsRow_SwitchChains)->Unit (benchmark::kMillisecond);
