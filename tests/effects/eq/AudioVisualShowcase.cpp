#include "effects/eq/AnalyserTestHelpers.h"
#include "../../ShowcaseWindow.h"
#include "effects/eq/AudioVisual_UI.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace
{
/** A C major chord, the right side a little quieter. */
void fillChord (juce::AudioBuffer<float>& block, juce::int64 start)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double t = (double) (start + i) / 48000.0;
        float v = 0.0f;
        for (double f : { 261.63, 329.63, 392.0, 523.25 })
            v += 0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * f * t);
        block.setSample (0, i, v);
        block.setSample (1, i, 0.8f * v);
    }
}
}   // namespace

// Not a check: it plays four bars of a chord into the audio-visual effect with its editor in a
// window on the display, then shows each of its three views in turn while the chord goes on.
// With VARNOCK_SHOWCASE_SHOTS set to a folder, it takes a screenshot of the display per view
// there (xwd), named by the view.
TEST (AudioVisualShowcase, DISABLED_PlaysAChordIntoEachView)
{
    StyleSheet::installIfMissing();
    analyser_testing::Transport transport;
    AudioVisualAP effect;
    transport.apply (*effect.sharedData);
    effect.prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (effect.createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("AudioVisual", *editor, { 20, 20 });

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    auto play = [&] (double seconds) {
        const int blocks = (int) (seconds * 48000.0 / 512.0);
        for (int b = 0; b < blocks; ++b)
        {
            transport.apply (*effect.sharedData);
            fillChord (block, transport.timeInSamples);
            effect.processBlock (block, midi);
            transport.advance (512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    };
    play (4 * 2.0);   // four bars at 120 bpm

    const auto shots = juce::SystemStats::getEnvironmentVariable ("VARNOCK_SHOWCASE_SHOTS", {});
    AudioVisual_UI* visual = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        if (auto* v = dynamic_cast<AudioVisual_UI*> (&c))
            visual = v;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*editor);
    ASSERT_NE (visual, nullptr);

    for (auto [id, name] : std::vector<std::pair<int, const char*>> { { 1, "input" }, { 2, "fft" }, { 3, "histogram" } })
    {
        visual->viewSelector.setSelectedId (id, juce::sendNotificationSync);
        play (2.0);
        if (shots.isNotEmpty())
        {
            juce::ChildProcess xwd;
            const auto file = juce::File (shots).getChildFile (juce::String ("i30-") + name + ".xwd");
            if (xwd.start (juce::StringArray { "xwd", "-root", "-silent", "-out", file.getFullPathName() }))
                xwd.waitForProcessToFinish (10000);
        }
    }
}
