// The preset browser's search pane: a local search over many presets, merging an online page,
// and the message thread's longest stall while the user types during searches. The pane makes
// the process's library, which writes its index on exit, so these run only with a temporary HOME.
#include "browser/BrowserHelpers.h"
#include "browser/PackItem.h"
#include "browser/PresetItem.h"
#include "browser/ValueTreeTable.h"
#include "browser/SearchLayout.h"
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
bool homeIsScratch()
{
    return appDir.getFullPathName().startsWith ("/tmp/") || appDir.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

class BrowsedPlugin : public InternalPlugin
{
public:
    explicit BrowsedPlugin (int presets, int packs)
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        for (int i = 0; i < presets; ++i)
            presetsTree.appendChild (juce::ValueTree ("Preset", { { "name", "Preset " + juce::String (i) },
                                                                  { "pack", "Pack " + juce::String (i % packs) },
                                                                  { "title", "Title " + juce::String (i) },
                                                                  { "producer", "Producer " + juce::String (i % 7) } }),
                                     nullptr);
    }
    ~BrowsedPlugin() override { stopBackgroundWork(); }
    const juce::String getName() const override { return "Browser Bench"; }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
};

/** No web service: the pane's requests are dropped, so only the local work is measured. */
struct Offline
{
    Offline() { API_Adaptor::setRootAddress ({}); }
    ~Offline() { API_Adaptor::setRootAddress (previous); }
    juce::String previous = API_Adaptor::getRootAddress();
};

void pumpUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** A pane over a plug-in's presets, offline, with its first search finished. */
struct PaneRig
{
    PaneRig (int presets, int packs) : plugin (presets, packs)
    {
        pane.setSize (442, 566);
        waitForSearch();
    }
    void waitForSearch()
    {
        pumpUntil ([this] { return ! pane.searchThread.isThreadRunning(); });
    }

    /** A rig over `presets` presets in 50 packs; none (the benchmark skipped) without a scratch HOME. */
    static std::unique_ptr<PaneRig> make (benchmark::State& state, int presets)
    {
        if (homeIsScratch())
            return std::make_unique<PaneRig> (presets, 50);
        state.SkipWithError ("needs a temporary HOME and XDG_CONFIG_HOME");
        return {};
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const Offline offline;
    BrowsedPlugin plugin;
    SearchLayout pane { &plugin };
};
}   // namespace

/** One local search over 5,000 presets in 50 packs, from its start to its end (ms), with the
    columns following it on the message thread. */
static void BM_Browser_LocalSearchOf5000In50Packs (benchmark::State& state)
{
    auto rig = PaneRig::make (state, 5000);
    if (rig == nullptr)
        return;
    auto& pane = rig->pane;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pane.refreshSearch();
        rig->waitForSearch();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    }
}
BENCHMARK (BM_Browser_LocalSearchOf5000In50Packs)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

/** Merging one online page of 100 presets in 10 packs into the results of a 5,000-preset search
    (ms, on the message thread). */
static void BM_Browser_MergeOnlinePageOf100 (benchmark::State& state)
{
    auto rig = PaneRig::make (state, 5000);
    if (rig == nullptr)
        return;
    auto& pane = rig->pane;
    int page = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ValueTree answer ("response");
        juce::ValueTree presets ("presets");
        for (int i = 0; i < 100; ++i)
            presets.appendChild (juce::ValueTree ("object", { { "id", page * 100 + i + 1 },
                                                              { "name", "Online " + juce::String (page * 100 + i) },
                                                              { "pack", "Pack " + juce::String (i % 10) } }),
                                 nullptr);
        answer.appendChild (presets, nullptr);
        ++page;
        state.ResumeTiming();
        pane.addOnlineResults (answer, false);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
BENCHMARK (BM_Browser_MergeOnlinePageOf100)->Unit (benchmark::kMillisecond)->Iterations (20);

/** Typing "bass pads" one key every 40 ms while each key's search runs over 10,000 presets: the
    longest single turn of the message thread (ms; a frame is 16), the longest keystroke itself
    (key_ms) and the longest other turn (turn_ms). */
static void BM_Browser_LongestStallWhileTyping (benchmark::State& state)
{
    auto rig = PaneRig::make (state, 10000);
    if (rig == nullptr)
        return;
    auto& pane = rig->pane;

    double longest = 0.0, longestKey = 0.0;
    const juce::String word ("bass pads");
    for (auto _ : state)
    {
        for (int k = 1; k <= word.length(); ++k)
        {
            auto start = juce::Time::getMillisecondCounterHiRes();
            pane.searchBox.setText (word.substring (0, k), juce::sendNotificationSync);
            longestKey = juce::jmax (longestKey, juce::Time::getMillisecondCounterHiRes() - start);
            const auto keyEnd = start + 40.0;
            while (juce::Time::getMillisecondCounterHiRes() < keyEnd)
            {
                start = juce::Time::getMillisecondCounterHiRes();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                longest = juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - start - 1.0);
            }
        }
        pane.searchBox.setText ("search", juce::sendNotificationSync);
        rig->waitForSearch();
    }
    state.counters["stall_ms"] = juce::jmax (longest, longestKey);
    state.counters["key_ms"] = longestKey;
    state.counters["turn_ms"] = longest;
}
BENCHMARK (BM_Browser_LongestStallWhileTyping)->Unit (benchmark::kMillisecond)->Iterations (3);

//==============================================================================
// The browser's items: one tile and one row painted, a scrolled result table and a sort.
namespace
{
/** The shared state (with its look) for the item benchmarks, offline; none without a scratch HOME. */
struct ItemsRig
{
    static std::unique_ptr<ItemsRig> make (benchmark::State& state)
    {
        if (homeIsScratch())
            return std::make_unique<ItemsRig>();
        state.SkipWithError ("needs a temporary HOME and XDG_CONFIG_HOME");
        return {};
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const Offline offline;
    juce::SharedResourcePointer<MySharedData> shared;
};

juce::ValueTree resultRows (int count)
{
    juce::ValueTree rows ("rows");
    juce::Random random (7);
    for (int i = 0; i < count; ++i)
        rows.appendChild (juce::ValueTree ("Preset", { { "name", "Preset " + juce::String (random.nextInt (count)) },
                                                       { "user_name", "User " + juce::String (i % 37) },
                                                       { "pack_name", "Pack " + juce::String (i % 50) },
                                                       { "preview_link", "https://example.invalid/p/" + juce::String (i) + ".mp3" } }),
                          nullptr);
    return rows;
}

template <typename Item>
void paintRepeatedly (benchmark::State& state, Item& item)
{
    juce::Image image (juce::Image::ARGB, item.getWidth(), item.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        item.paintEntireComponent (g, false);
    }
}
}   // namespace

/** One paint of a selected 200 x 200 tile with artwork, name, count and buttons (us). */
static void BM_BrowserItems_PaintTile200WithArtwork (benchmark::State& state)
{
    auto rig = ItemsRig::make (state);
    if (rig == nullptr)
        return;
    SearchCols::PackColumn::PackItem tile (juce::ValueTree ("pack", { { "name", "Dub Techniques" }, { "id", 3 }, { "preset_count", 24 } }), nullptr);
    tile.artwork = juce::Image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics (tile.artwork).fillCheckerBoard ({ 0.0f, 0.0f, 200.0f, 200.0f }, 20.0f, 20.0f, juce::Colours::teal, juce::Colours::navy);
    tile.artworkPath = "/artwork.png";
    tile.selected = true;
    tile.setSize (200, 200);
    paintRepeatedly (state, tile);
}
BENCHMARK (BM_BrowserItems_PaintTile200WithArtwork)->Unit (benchmark::kMicrosecond);

/** One paint of a 20 px row of an online preview (icon, cloud, name; us), and what a hovered
    row's repaint every 10 ms costs as a share of one core (core_share). */
static void BM_BrowserItems_PaintRow20 (benchmark::State& state)
{
    auto rig = ItemsRig::make (state);
    if (rig == nullptr)
        return;
    SearchCols::PresetColumn::PresetItem row (
        juce::ValueTree ("Preset", { { "name", "Warm Pad 12" }, { "pack", "Pads" }, { "preview_link", "https://example.invalid/p/12.mp3" } }));
    row.setSize (300, 20);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    paintRepeatedly (state, row);
    const auto perPaintMs = (juce::Time::getMillisecondCounterHiRes() - start) / (double) state.iterations();
    state.counters["core_share"] = perPaintMs / 10.0;
}
BENCHMARK (BM_BrowserItems_PaintRow20)->Unit (benchmark::kMicrosecond);

/** A 1,000-row result table of 600 x 400 scrolled by 40 px a frame: one frame's layout and
    paint (ms). */
static void BM_BrowserItems_ScrollTableOf1000 (benchmark::State& state)
{
    auto rig = ItemsRig::make (state);
    if (rig == nullptr)
        return;
    ValueTreeTable table (resultRows (1000));
    table.setColumnNames ({ "name", "user_name", "pack_name" });
    table.setSize (600, 400);
    auto* viewport = table.table.getViewport();
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    int y = 0;
    for (auto _ : state)
    {
        y = (y + 40) % juce::jmax (1, viewport->getViewedComponent()->getHeight() - viewport->getViewHeight());
        viewport->setViewPosition (0, y);
        juce::Graphics g (image);
        table.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_BrowserItems_ScrollTableOf1000)->Unit (benchmark::kMillisecond);

/** Sorting 10,000 rows by name with the one sorter (ms). */
static void BM_BrowserItems_Sort10000 (benchmark::State& state)
{
    const auto rows = resultRows (10000);
    ValueTreeSorter sorter { "name", {} };
    for (auto _ : state)
    {
        state.PauseTiming();
        auto copy = rows.createCopy();
        state.ResumeTiming();
        copy.sort (sorter, nullptr, false);
    }
}
BENCHMARK (BM_BrowserItems_Sort10000)->Unit (benchmark::kMillisecond);
