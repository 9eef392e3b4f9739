#include "AllocationCounter.h"
#include "ModulationRig.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModToolbar.h"

#include <thread>

using namespace modulation_testing;

namespace
{
/** A modulator that counts the blocks in which it ran: a block that skipped modulation does not
    run it. */
class CountingMod : public AutoMod
{
public:
    CountingMod() { modType = lfoMod; }
    void processAutomation (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { runs.fetch_add (1); }
    std::atomic<int> runs { 0 };
};
}   // namespace

TEST_F (ModulationRig, RebuildingEditorsNeitherAllocatesOnTheAudioThreadNorStopsModulation)
{
    plugin.setMod (0, AutoMod::lfoMod);
    for (int i = 0; i < 3; ++i)
        plugin.addMod (i == 1 ? AutoMod::sequencerMod : AutoMod::lfoMod);
    auto* counting = new CountingMod();
    plugin.mods.setMod (2, AutoMod::Ptr (counting));
    pump();
    ModToolbar toolbar (&plugin);
    toolbar.setSize (668, 45);
    AutoModLayout panel (&plugin, 0);
    pump();
    runBlocks (4);   // the first blocks size the parameter list

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> heapAndLocks { 0 };
    const int runsBefore = counting->runs.load();

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        ScopedAllocationCounter counter;
        while (! stop.load())
        {
            block.clear();
            plugin.processMods (block, midi);
            blocks.fetch_add (1);
            // A block per period, as a device calls back; a thread that spun straight into its
            // next block would meet every rebuild waiting at the lock it had just let go.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        heapAndLocks = counter.getCount();
    });

    const int blocksBeforeRebuilds = blocks.load();
    for (int i = 0; i < 200; ++i)
    {
        // Each round replaces a modulator, so the rebuilds swap slots under the array's lock.
        ModToolbar::applyKindChoice (plugin.mods.getMod (3), i % 2 == 0 ? AutoMod::adsrMod : AutoMod::lfoMod);
        toolbar.rebuildEditors();
        panel.rebuildEditors();
        toolbar.refreshUI();
        panel.refreshUI();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    const int blocksDuringRebuilds = blocks.load() - blocksBeforeRebuilds;
    // Enough blocks for the skip ratio to mean something.
    testing_helpers::runMessageLoopUntil ([&] { return blocks.load() >= 3000; }, 20000 * testing_helpers::slowdown);
    stop = true;
    audio.join();

    const int skipped = blocks.load() - (counting->runs.load() - runsBefore);
    EXPECT_EQ (heapAndLocks.load(), 0u);
    EXPECT_GE (blocks.load(), 3000);
    // Only a rebuild holding the array's lock makes a block skip, so a skip can only fall while
    // the rebuilds run. A lock held through whole rebuilds would skip nearly all of those blocks;
    // holding it for a moment skips one now and then, when the scheduler pre-empts the holder.
    EXPECT_LT (skipped * 10, blocksDuringRebuilds) << skipped << " of the " << blocksDuringRebuilds << " blocks run during the rebuilds";
}
