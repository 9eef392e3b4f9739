#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "SteadyPlaybackTally.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"
#include "parameters/DeferredNotifier.h"
#include "ui/style/StyleSheet.h"
#include "../../ui/style/ControlTestHelpers.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** On the message thread: every tick drags a band's handle across the open editor's graph,
    switches a band's type and order through the band panel and repaints the editor, until it
    has done so `total` times. */
struct BandDragger : juce::Timer
{
    BandDragger (LumethEQAP& e, int total) : eq (e), remaining (total)
    {
        editor.reset (dynamic_cast<LumethEditor*> (eq.createNativeUI()));
        editor->setSize (800, 400);
    }
    ~BandDragger() override { stopTimer(); }

    void timerCallback() override
    {
        if (! go.load() || remaining.load() == 0)
            return;
        const int k = remaining.load();
        auto& graph = editor->graph;
        const int band = k % LumethEQAP::numBands;
        const auto at = graph.getFilterXY (band, true);
        control_testing::drag (graph, at, { (float) (k % 7) * 9.0f - 27.0f, (float) (k % 5) * 11.0f - 22.0f });
        eq.focusBand (band);
        editor->bandPanel.refreshUI();
        editor->bandPanel.orderBox.setSelectedId (1 << (k % 4), juce::sendNotificationSync);
        editor->bandPanel.typeBox.selectedIndex = k % 7;
        editor->bandPanel.typeChanged();
        juce::Image image (juce::Image::ARGB, 800, 400, true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        --remaining;
    }

    LumethEQAP& eq;
    std::unique_ptr<LumethEditor> editor;
    std::atomic<int> remaining;
    std::atomic<bool> go { false };
};
}   // namespace

// Ten bands glide under LFO modulation in a master slot for 30 s of audio while the open
// editor's handles are dragged, band types and orders change and the graph redraws its curves:
// the audio thread allocates, frees and blocks on nothing.
TEST (LumethRealTime, TenModulatedBandsPlayWhileTheEditorDragsThem)
{
    StyleSheet::installIfMissing();
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* eq = dynamic_cast<LumethEQAP*> (h.loadEffect (LumethEQAP::lumethType, 0));
    ASSERT_NE (eq, nullptr);
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        eq->bands[(size_t) i].set = true;
        eq->bands[(size_t) i].enabled = true;
        auto* freq = eq->getControlParameter (LumethEQAP::freqIndex (i));
        if (auto mod = eq->getOrCreateModFor (AutoMod::lfoMod, freq))
            for (int m = 0; m < eq->mods.size(); ++m)
                if (eq->mods.getMod (m) == mod)
                    freq->getValueObject()->mod_scalars.set (m, 0.3f);
    }

    BandDragger dragger (*eq, 100);
    dragger.startTimer (2);
    const auto tone = [] (int c, juce::int64 i) { return 0.3f * std::sin (0.03f * (float) i + (float) c); };
    const auto tally = eq_testing::playWhileChurning (h, dragger, tone);

    EXPECT_EQ (dragger.remaining.load(), 0);
    EXPECT_EQ (tally.allocations, 0u);
    EXPECT_EQ (tally.frees, 0u);
    EXPECT_EQ (tally.locks, 0u);
    EXPECT_TRUE (tally.finite);
}
