#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "online/AccountUI.h"
#include "online/NewsList.h"
#include "online/UpdatePanel.h"
#include "ui/style/StyleSheet.h"
#include "BenchHelpers.h"
#include <benchmark/benchmark.h>

namespace
{
/** JUCE, the look and the shared state; the web clients talk to a closed local port. */
struct AccountSession
{
    AccountSession()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        API_Adaptor::setRootAddress ("http://127.0.0.1:9/");
        StyleSheet::installIfMissing();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<MySharedData> shared;
};
}   // namespace

// Building the "My Account" panel with its three pages, as the menu does.
static void BM_Account_OpenPanel (benchmark::State& state)
{
    AccountSession session;
    for (auto _ : state)
    {
        AccountUI panel (nullptr);
        benchmark::DoNotOptimize (panel.getWidth());
    }
}
BENCHMARK (BM_Account_OpenPanel)->Unit (benchmark::kMillisecond);

// Rebuilding the news page from a stored answer of 50 entries.
static void BM_Account_NewsRebuild50 (benchmark::State& state)
{
    AccountSession session;
    juce::StringArray entries;
    for (int i = 0; i < 50; ++i)
        entries.add ("{\"headline\": \"News " + juce::String (i) + "\", \"body\": \"A new pack of loops.\", \"action\": \"Open\", "
                                                                   "\"action_url\": \"https://example.com/"
                     + juce::String (i) + "\"}");
    NewsList list;
    list.setBounds (0, 0, 380, 382);
    list.client.saveResponse (API_Adaptor::endpoint (NewsList::newsPath).withParameter ("OS", "OSX"),
                              "[" + entries.joinIntoString (",") + "]");
    for (auto _ : state)
    {
        list.changeListenerCallback (&list.client);
        benchmark::DoNotOptimize (list.items.size());
    }
    state.counters["items"] = list.items.size();
}
BENCHMARK (BM_Account_NewsRebuild50)->Unit (benchmark::kMillisecond);

// One paint of the update panel with 30 rows; "core_share" is what its 66 ms repaints cost as
// a share of one core.
static void BM_Account_UpdatePanelPaint30 (benchmark::State& state)
{
    AccountSession session;
    UpdatePanel panel (session.shared->userData);
    panel.stopTimer();
    panel.versions = juce::ValueTree ("response");
    for (int i = 0; i < 30; ++i)
        panel.versions.appendChild (juce::ValueTree ("object")
                                        .setProperty ("product", "Product " + juce::String (i), nullptr)
                                        .setProperty ("version", "1." + juce::String (i), nullptr)
                                        .setProperty ("download", "https://example.com/files/P" + juce::String (i) + ".pkg", nullptr),
                                    nullptr);
    juce::Image image (juce::Image::ARGB, 500, 800, true);
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);   // makes the rows' buttons and grows the panel
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["core_share"] = benchmark::Counter ((double) state.iterations() * 0.066,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["height"] = panel.getHeight();
}
BENCHMARK (BM_Account_UpdatePanelPaint30)->Unit (benchmark::kMicrosecond);
