#pragma once

#include "effectshost/PluginReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The preset chooser of an editor header or an effect-slot row. It shows the current preset's
    name (between asterisks once the sound was changed since loading) and opens a menu of the
    plug-in's presets grouped by pack; for a hosted external plug-in, the plug-in's own programs.
    It follows its processor through change messages and rebuilds its menu each time.
    Message thread only, except audioProcessorChanged. */
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    /** A box for an editor header; the processor (not owned) outlives the box. */
    explicit PresetsComboBox (juce::AudioProcessor* processor);
    /** A box for an effect slot, of which it holds a reference; it follows whatever the slot hosts. */
    explicit PresetsComboBox (PluginReferencer* slot);
    ~PresetsComboBox() override;

    /** Rebuilds the menu and the text and enables the box while there is a processor to show. Owners
        that know the presets changed call it; that call also asks the plug-in to rescan its
        preset folders when its searcher is idle. */
    void refreshUI();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    /** Any thread: refreshes later on the message thread, if the box still exists. */
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The menu's completion: loads preset (or program) result - 1 of the box's processor; 0 does nothing. */
    static void myPopupCallback (int result, PresetsComboBox* box);

    /** The processor the box shows now: its own, else what its slot hosts; null for none. */
    juce::AudioProcessor* getTargetProcessor() const;
    /** The colour the text is painted in: a changed preset's hue is turned by 0.1. */
    juce::Colour getTextColour();

    juce::PopupMenu menu;
    juce::AudioProcessor* processor = nullptr;
    PluginReferencer::Ptr slot;
    juce::String text;

private:
    /** The rebuild itself; the rescan only on request, so that the change message a finished
        rescan sends does not start the next one. */
    void rebuild (bool rescanPresets);

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};
