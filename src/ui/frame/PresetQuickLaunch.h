#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** A row of ten preset slots under the frame header: each slot remembers one preset name of
    the plug-in and loads it with one click. The names come from the plug-in's favorites when
    the row is built and go back there when it is destroyed. Message thread only. */
class PresetQuickLaunch : public ColorShiftingComponent
{
public:
    /** One slot: unset (empty name) or set. */
    class PresetButton : public ColorShiftingComponent,
                         public juce::AudioProcessorListener
    {
    public:
        explicit PresetButton (InternalPlugin* processor);
        ~PresetButton() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        /** Any thread: posts a repaint guarded by a safe pointer. */
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

        /** A click at x in the slot's own coordinates. */
        void clickAt (int x);

        InternalPlugin* processor;
        juce::String presetName;
    };

    explicit PresetQuickLaunch (InternalPlugin* processor);
    ~PresetQuickLaunch() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** How many slots a row of the given width shows. */
    static int visibleSlotsFor (int width) noexcept;

    juce::OwnedArray<PresetButton> buttons;

private:
    InternalPlugin* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetQuickLaunch)
};
