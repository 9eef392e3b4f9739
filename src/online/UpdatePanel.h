#pragma once

#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The "Download Updates" panel: clears old installers out of the update folder, asks the web
    service for the current version of every product and lists the answer. Message thread only. */
class UpdatePanel : public ColorShiftingComponent,
                    public juce::Button::Listener,
                    public juce::DeletedAtShutdown,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    /** Holds the shared user data; cleans the update folder and sends the first version request. */
    explicit UpdatePanel (juce::ValueTree userData);
    ~UpdatePanel() override;

    /** Deletes installers (*.pkg, *.exe) older than three days in the folder and its
        sub-folders. It follows no symbolic link, deletes no link, and deletes only files that
        lie inside the folder. Returns how many it deleted. */
    static int removeOldInstallers (const juce::File& folder, juce::Time now);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    API_Adaptor apiAdaptor;
    juce::ValueTree userData;

private:
    juce::Label versions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePanel)
};
