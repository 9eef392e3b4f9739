#include "framework/AudioNode.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/StyleSheet.h"
#include "BenchHelpers.h"

#include <cmath>

namespace
{
/** Stands in for the audio thread of playing strips: every 512 samples at 48 kHz it pushes a
    block of a sine into each strip's meters, as AudioNode::processAudio does. */
class PlayingStrips : public juce::Thread
{
public:
    explicit PlayingStrips (juce::OwnedArray<AudioNode>& s) : juce::Thread ("bench audio"), strips (s)
    {
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = 0.5f * std::sin ((float) i * 0.05f);
    }

    void run() override
    {
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            for (auto* strip : strips)
            {
                strip->rmsLeft.push (block.data(), blockSize);
                strip->rmsRight.push (block.data(), blockSize);
            }
            next += 1000.0 * blockSize / 48000.0;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

    static constexpr int blockSize = 512;

private:
    juce::OwnedArray<AudioNode>& strips;
    std::array<float, blockSize> block {};
};
}   // namespace

// One paint of a 20 x 120 meter on a strip that receives a block between paints.
static void BM_AudioLevelIndicator_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    AudioNode strip ("out");
    AudioLevelIndicator meter (&strip, "Volume");
    meter.setSize (20, 120);
    // paint() draws only while the meter is showing.
    ignoreDisplayErrors();
    juce::Component window;
    window.setSize (40, 140);
    window.addAndMakeVisible (meter);
    window.setVisible (true);
    window.addToDesktop (0);

    juce::Image image (juce::Image::ARGB, 20, 120, true);
    std::array<float, 512> block {};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.5f * std::sin ((float) i * 0.05f);

    for (auto _ : state)
    {
        state.PauseTiming();
        strip.rmsLeft.push (block.data(), (int) block.size());
        strip.rmsRight.push (block.data(), (int) block.size());
        state.ResumeTiming();
        // One display frame: the levels brought in and shaped, then painted.
        meter.frameChanged();
        juce::Graphics g (image);
        meter.paint (g);
    }
    window.removeFromDesktop();
}
BENCHMARK (BM_AudioLevelIndicator_Paint)->Unit (benchmark::kMicrosecond);

// 16 meters on strips that play, in one window on the display for 5 s, repainted by the display
// at the 40-per-second limit: "load" is the message thread's share of one core.
static void BM_AudioLevelIndicator_PlayingStrips (benchmark::State& state)
{
    DisplaySession session;
    auto* messageManager = session.messageManager;

    juce::OwnedArray<AudioNode> strips;
    juce::OwnedArray<AudioLevelIndicator> meters;
    juce::Component window;
    for (int i = 0; i < 16; ++i)
    {
        auto* meter = meters.add (new AudioLevelIndicator (strips.add (new AudioNode ("strip " + juce::String (i))), ""));
        window.addAndMakeVisible (meter);
        meter->setBounds (i * 30, 0, 24, 160);
    }
    window.setSize (480, 160);
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);

    PlayingStrips audio (strips);
    audio.startThread (juce::Thread::Priority::high);
    messageManager->runDispatchLoopUntil (1000);

    for (auto _ : state)
    {
        const auto threadBefore = cpuSeconds (RUSAGE_THREAD);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopAsAnApplication (5000);
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["load"] = (cpuSeconds (RUSAGE_THREAD) - threadBefore) / wallSeconds;
    }

    audio.signalThreadShouldExit();
    audio.waitForThreadToExit (2000);
    window.removeFromDesktop();
}
BENCHMARK (BM_AudioLevelIndicator_PlayingStrips)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
