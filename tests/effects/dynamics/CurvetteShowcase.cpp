/*
 * Builds a product with an edited Curvette in master slot 0, saves it to a memory block and
 * applies that block to a second product, so only the saved bytes link the two. The test then
 * compares parameters, bank 1's nodes and its lookup table with the values that were set. The
 * showcase, left out of normal runs, restores the same state and keeps the effect's editor in a
 * window while generated audio runs through it.
 */
#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/CurvetteUI.h"
#include <gtest/gtest.h>

namespace
{
using testing_helpers::ProductHarness;

/** A product whose master slot 0 holds a Curvette set away from its defaults, saved. */
juce::MemoryBlock savedProductWithCurvette()
{
    ProductHarness source (48000.0, 256);
    auto* fx = dynamic_cast<CurvetteAP*> (source.loadEffect (CurvetteAP::curvetteType, 0));
    if (fx == nullptr)
        return {};
    for (auto [index, hz] : { std::pair { CurvetteAP::loCrossoverIndex, 150.0f }, std::pair { CurvetteAP::hiCrossoverIndex, 3000.0f } })
        fx->param (index).updateValue (fx->param (index).toNormalised (hz), true, 0.0);
    {
        auto& b = fx->controlNodes[1];
        const juce::ScopedLock sl (b.lock);
        b.nodes[1]->setInDb (-30.0f);
        b.nodes[1]->setOutDb (-36.0f);
        b.nodes[0]->curve_y = 0.8f;
    }
    fx->refreshTable (1);
    fx->param (CurvetteAP::morphIndex).updateValue (0.4f, true, 0.0);
    fx->setMorphEnabled (true);
    juce::MemoryBlock state;
    source.get().getStateInformation (state);
    return state;
}

/** The Curvette of master slot 0 once the product has applied a state. */
CurvetteAP* restoredCurvette (ProductHarness& target, const juce::MemoryBlock& state)
{
    target.get().setStateInformation (state.getData(), (int) state.getSize());
    CurvetteAP* fx = nullptr;
    // Each poll casts slot 0 again and also waits for the effect and the product to finish
    // loading, because finding the plugin in its slot does not yet mean its settings are in place.
    testing_helpers::runMessageLoopUntil ([&] {
        fx = dynamic_cast<CurvetteAP*> (target.chain().getPlugin (0));
        return fx != nullptr && ! fx->isLoading() && ! target.get().isLoading();
    },
                                          10000);
    return fx;
}
}   // namespace

TEST (CurvetteInProduct, AMasterSlotCurvetteComesBackFromTheProductState)
{
    const auto state = savedProductWithCurvette();
    ASSERT_GT (state.getSize(), 0u);
    ProductHarness target (48000.0, 256);
    auto* fx = restoredCurvette (target, state);
    ASSERT_NE (fx, nullptr);
    EXPECT_NEAR (ParameterSetup::valueOf (fx->param (CurvetteAP::loCrossoverIndex)), 150.0f, 0.5f);
    EXPECT_TRUE (fx->isMorphEnabled());
    EXPECT_TRUE (fx->param (CurvetteAP::morphIndex).isEnabled());
    EXPECT_NEAR (fx->controlNodes[1].nodes[1]->outDb(), -36.0f, 1.0e-3f);
    EXPECT_NEAR (fx->controlNodes[1].nodes[0]->curve_y, 0.8f, 1.0e-6f);
    // The table is indexed by 1 + input dB / 60 and holds negated output levels, so 0.5 stands for
    // -30 dB, the input of node 1, and the entry should be near 36.
    EXPECT_NEAR (fx->curveTable[1].lookup (0.5f), -fx->evaluateBank (1, -30.0f), 0.05f);
}

// Not a check: it holds the editor of a master slot's Curvette, restored from a saved product
// state, on the display while a beat plays through it, for a screenshot taken from outside (run
// with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (CurvetteShowcase, DISABLED_HoldsTheRestoredEditorOnTheDisplay)
{
    const auto state = savedProductWithCurvette();
    ProductHarness harness (48000.0, 256);
    auto* fx = restoredCurvette (harness, state);
    ASSERT_NE (fx, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (fx->createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Curvette", *editor, { 20, 20 });

    juce::Random rng (3);
    // A decaying noise burst every 24000 samples, half a second, so 120 a minute; it falls to
    // about 0.3 of its start after 0.1 s. A quiet tone of about 153 Hz runs under it.
    const auto beat = [&rng] (int, juce::int64 i) {
        const float t = (float) (i % 24000) / 48000.0f;
        const float hit = std::exp (-t * 12.0f) * (rng.nextFloat() * 2.0f - 1.0f) * 0.7f;
        return hit + 0.1f * std::sin ((float) i * 0.02f);
    };
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 1000);
    while (juce::Time::getMillisecondCounter() < end)
    {
        // Four blocks of 256 samples are 1024 samples, about 21 ms at 48 kHz, against 20 ms of
        // message loop, so the audio advances at close to real time.
        harness.processBlocks (4, beat);
        testing_helpers::runMessageLoopFor (20);
    }
}
