#pragma once

#include "effects/time/CircleScope.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class RingModProcessor;

/** The ring modulator's editor: the circle scope (a pad for "Freq" and "Mix") with its two strips,
    the carrier's wave graph and shape knobs, and a switch with three knobs for each of the
    flanger, chorus and filter stages. Below 620 x 400 the scope fills it. Message thread only. */
class RingModUI : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::ChangeListener
{
public:
    explicit RingModUI (RingModProcessor& processor);
    ~RingModUI() override;

    void resized() override;
    /** Switches and their knobs follow the stages' enable parameters; the graph follows the wave. */
    void refreshUI();
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    WaveGeneratorGraph waveGraph;
    CircleScope scope;
    juce::TextButton flangerButton { "Flanger" }, chorusButton { "Chorus" }, filterButton { "Filter" };
    /** One slider per parameter, in index order. */
    juce::OwnedArray<TW_Slider> sliders;

private:
    struct StageControls
    {
        juce::TextButton* button;
        int enableIndex;
    };
    std::array<StageControls, 3> stages() noexcept;

    RingModProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModUI)
};
