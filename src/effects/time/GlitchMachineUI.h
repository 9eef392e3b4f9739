#pragma once

#include "effects/dynamics/ChanceSequenceUI.h"
#include "effects/eq/FilterGraph.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_Slider.h"

#include <tuple>

class GlitchProcessor;

/** The recorded input of the Glitch Machine with the current slice and read head. Opaque;
    repaints with the display, at most 10 times a second, when the recording or the slice
    moved. Message thread only. */
class StutterViewer : public ColorShiftingComponent,
                      private SyncRepaintProxy
{
public:
    explicit StutterViewer (GlitchProcessor* processor);
    ~StutterViewer() override;

    void paint (juce::Graphics& g) override;

    /** Where a slice boundary lies across a view w wide, for a bar of barLength samples. */
    static float sliceX (int position, int barLength, float w) noexcept;

private:
    bool frameChanged() override;

    GlitchProcessor* processor;
    /** The recording, its write position, the slice, the bar and the read head as the last frame drew them. */
    std::tuple<const void*, int, int, int, int, float> shown { nullptr, -1, 0, 0, 0, 0.0f };
};

/** The Glitch Machine's editor: input view, step chances, dry and wet meters, the filter with its
    LFO, the envelope and the glitch knobs under "Grain" and "Pitch Shift". Message thread only. */
class GlitchMachineUI : public ColorShiftingComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit GlitchMachineUI (GlitchProcessor* processor);
    ~GlitchMachineUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    GlitchProcessor* processor;
    TW_Slider lengthKnob;
    StutterViewer viewer;
    ChanceSequenceUI chanceEditor;
    juce::OwnedArray<TW_Slider> sliders;
    AudioLevelIndicator dryMeter, wetMeter;
    FilterGraph filterView;
    std::unique_ptr<WaveGeneratorGraph> lfoView;
    ADSR_ControlUI envelopeEditor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchMachineUI)
};
