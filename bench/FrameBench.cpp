#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "ui/frame/AP_Editor.h"
#include "ui/frame/ColorShifter.h"
#include "ui/style/StyleSheet.h"
#include "BenchHelpers.h"
#include <benchmark/benchmark.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** The product with its editor, as a host opens it; no usage record leaves the machine. */
struct ProductWindow
{
    ProductWindow()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        API_Adaptor::setRootAddress ({});
        StyleSheet::installIfMissing();
        product.reset (createPluginFilter());
        editor.reset (product->createEditor());
    }

    ~ProductWindow()
    {
        editor.reset();
        product.reset();
    }

    std::unique_ptr<juce::AudioProcessor> product;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
}   // namespace

// One paint of the whole product frame (header, native editor, vignette) into an image.
static void BM_Frame_PaintProductFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProductWindow window;
    auto& editor = *window.editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["width"] = editor.getWidth();
    state.counters["height"] = editor.getHeight();
}
BENCHMARK (BM_Frame_PaintProductFrame)->Unit (benchmark::kMillisecond);

// The product's window on the display, left alone for 10 s: "load" is the message thread's
// share of one core, "process_load" the whole process's.
static void BM_Frame_IdleProductWindow (benchmark::State& state)
{
    emptyWindowFloor();
    ignoreDisplayErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    ProductWindow window;
    measureWindowOnDisplay (state, *window.editor, 6000);
}
BENCHMARK (BM_Frame_IdleProductWindow)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// An empty window of juce's own with nothing of ours in the process, left alone for 10 s: the
// floor under the idle figures above, which juce's per-window display timer sets.
static void BM_Frame_IdleEmptyJuceWindow (benchmark::State& state)
{
    emptyWindowFloor();
    ignoreDisplayErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Component window;
    window.setSize (800, 600);
    measureWindowOnDisplay (state, window, 1000);
}
BENCHMARK (BM_Frame_IdleEmptyJuceWindow)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// One step of the colour panel inside the product's frame: the palette, the icons and the
// look-and-feel change through the whole window.
static void BM_Frame_ColourPanelStep (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProductWindow window;
    auto* editor = dynamic_cast<AP_Editor*> (window.editor.get());
    auto* shifter = new ColorShifter();
    editor->header.addAndMakeVisible (shifter);
    shifter->setBounds (editor->header.getWidth() / 2 - 75, 0, 150, 150);
    shifter->stopTimer();

    double hue = 0.0;
    for (auto _ : state)
    {
        hue = std::fmod (hue + 0.01, 1.0);
        shifter->hueSlider.setValue (hue, juce::sendNotificationSync);
    }
    delete shifter;
}
BENCHMARK (BM_Frame_ColourPanelStep)->Unit (benchmark::kMillisecond);
