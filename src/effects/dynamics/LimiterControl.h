#pragma once

#include "effects/dynamics/SimpleLimiter.h"
#include "framework/MySharedData.h"
#include "ui/style/SyncRepaintComponent.h"

/** The narrow strip that edits an effect's output limiter inside that effect's editor: an on/off
    button, a threshold bar that doubles as the gain-reduction meter, and attack and release
    knobs in ms. The limiter's settings are no host parameters, so the strip writes them itself,
    and only when the user moves a control: a refresh from the limiter never writes back, so
    opening an editor can't change what is heard. Message thread only. */
class LimiterControl : public SyncRepaintComponent,
                       public juce::ChangeListener
{
public:
    /** A strip for a limiter that outlives it (not owned). The owner calls
        changeListenerCallback once to bring the controls up to date. */
    explicit LimiterControl (SimpleLimiter* limiter);
    ~LimiterControl() override;

    /** The limiter switched, or its gain moved. */
    bool frameChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Shows the limiter's current settings without writing anything back. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The gain-reduction bar for a linear gain inside the threshold bar's bounds: it grows down
        from the top, full at 24 dB of reduction. */
    static juce::Rectangle<int> gainBarBounds (juce::Rectangle<int> thresholdBounds, float gain) noexcept;
    /** The bar's colour for the same gain: gold, brighter and redder as the reduction grows. */
    static juce::Colour gainBarColour (float gain) noexcept;

    juce::SharedResourcePointer<MySharedData> sharedData;
    SimpleLimiter* limiter;
    juce::DrawableButton enableButton { "enable", juce::DrawableButton::ImageOnButtonBackground };
    juce::Slider thresholdSlider, attackSlider, releaseSlider;

    /** The narrowest strip that shows the knobs. */
    static constexpr int knobsMinWidth = 51;

private:
    std::pair<bool, float> shownGain { false, -1.0f };
    /** The shared rate in samples per ms, as float: what the ms readouts convert with. */
    double samplesPerMs() const;
    void writeAttack();
    void writeRelease();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterControl)
};
