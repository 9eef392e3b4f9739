#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "SteadyPlaybackTally.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/style/StyleSheet.h"
#include "../../ui/style/StyleTestHelpers.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** On the message thread: every tick changes the filter's type and order, moves the graphic
    equaliser's "Q" and repaints both editors, until it has done so `total` times. */
struct EditorChurn : juce::Timer
{
    EditorChurn (AutoFilterProcessor& f, GraphicEQProcessor& g, int total) : filter (f), graphic (g), remaining (total)
    {
        filterUI.reset (filter.createNativeUI());
        graphicUI.reset (graphic.createNativeUI());
    }
    ~EditorChurn() override { stopTimer(); }

    void timerCallback() override
    {
        if (! go.load() || remaining.load() == 0)
            return;
        const int k = remaining.load();
        filter.band.filterType = 1 + k % 8;
        filter.band.order = 1 << (k % 4);
        filter.rebuildFilter();
        graphic.getControlParameter (GraphicEQProcessor::qIndex)->updateValue ((float) (k % 10) / 10.0f, true, 0.0);
        style_testing::paintedOnClear (*filterUI);
        style_testing::paintedOnClear (*graphicUI);
        --remaining;
    }

    AutoFilterProcessor& filter;
    GraphicEQProcessor& graphic;
    std::unique_ptr<juce::Component> filterUI, graphicUI;
    std::atomic<int> remaining;
    std::atomic<bool> go { false };
};
}   // namespace

// The auto-filter swept by its LFO, the multi-band and the graphic equaliser with a modulated
// "Q" play in master slots for 30 s of audio while their editors repaint and the filter's type
// changes 100 times: the audio thread allocates, frees and blocks on nothing.
TEST (EqRealTime, FiltersPlayWhileEditorsRepaintAndTypesChange)
{
    StyleSheet::installIfMissing();
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* filter = dynamic_cast<AutoFilterProcessor*> (h.loadEffect (AutoFilterProcessor::typeCode, 0));
    auto* multiBand = dynamic_cast<MultiBandEQProcessor*> (h.loadEffect (MultiBandEQProcessor::multiBandType, 1));
    auto* graphic = dynamic_cast<GraphicEQProcessor*> (h.loadEffect (GraphicEQProcessor::graphicEQType, 2));
    ASSERT_NE (filter, nullptr);
    ASSERT_NE (multiBand, nullptr);
    ASSERT_NE (graphic, nullptr);

    filter->getFreqParam().getValueObject()->mod_scalars.set (0, 0.5f);
    filter->lfo->frequency.setParamValue (5.0f);
    auto qParam = graphic->getControlParameter (GraphicEQProcessor::qIndex);
    if (auto mod = graphic->getOrCreateModFor (AutoMod::lfoMod, qParam))
        for (int i = 0; i < graphic->mods.size(); ++i)
            if (graphic->mods.getMod (i) == mod)
                qParam->getValueObject()->mod_scalars.set (i, 0.3f);
    multiBand->getControlParameter (2)->setParamValue (-12.0f);

    EditorChurn churn (*filter, *graphic, 100);
    churn.startTimer (2);
    const auto tone = [] (int c, juce::int64 i) { return 0.3f * std::sin (0.03f * (float) i + (float) c); };
    const auto tally = eq_testing::playWhileChurning (h, churn, tone);

    EXPECT_EQ (churn.remaining.load(), 0);
    EXPECT_EQ (tally.allocations, 0u);
    EXPECT_EQ (tally.frees, 0u);
    EXPECT_EQ (tally.locks, 0u);
    EXPECT_TRUE (tally.finite);
}
