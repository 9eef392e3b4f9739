#pragma once

#include "framework/InternalPlugin.h"
#include "online/UserInfoBox.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_ComboBox.h"

#include <memory>

class MySharedData;

/** Saves one plug-in's current state as a named preset with its pack, tags and comments, adds it
    to the library and uploads it. Every successful save is uploaded.

    Made with new by its opener and moved into a SettingsWindow, which deletes it once the panel
    hides itself after a save. Holds its plug-in weakly: a plug-in gone meanwhile saves nothing
    and the panel closes. Message thread only. */
class PresetSavePanel : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener
{
public:
    /** Builds the form pre-filled from the plug-in's current preset metadata. */
    explicit PresetSavePanel (InternalPlugin* plugin);
    ~PresetSavePanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Lays the form out and enables "save" only for a signed-in account. */
    void resized() override;
    /** "save": refuses a placeholder or blank name, ignores a busy plug-in, else saves, uploads,
        adds the file to the library and hides the panel. */
    void buttonClicked (juce::Button*) override;
    /** Return only repaints: it never saves. */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** The message a placeholder or blank name gets. */
    static constexpr const char* nameMissingMessage = "You must name the preset";

    TW_ComboBox packChooser { "pack" };
    juce::TextEditor nameField { "name" };
    juce::TextEditor tagsField { "tags" };
    juce::TextEditor commentsField { "comments" };
    juce::TextButton saveButton { "save" };
    juce::ValueTree metadata;

private:
    void fillPackChooser (InternalPlugin& plugin);
    /** The chooser's text as a folder name; "User" when nothing legal is left. */
    juce::String legalPackName() const;

    juce::WeakReference<InternalPlugin> plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<UserInfoBox> userCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
