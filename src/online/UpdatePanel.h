#pragma once

#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The "Download Updates" panel: clears old installers out of the update folder, asks the web
    service for the current version of every product and lists them beside the installed ones,
    each with a link to the product's page and an action button that opens that page and closes
    the panel. It downloads and installs nothing.

    Its owner (the settings window) deletes it; it is not on the shut-down list, so nothing can
    delete it a second time. Message thread only. */
class UpdatePanel : public ColorShiftingComponent,
                    public juce::Button::Listener,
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

    /** The installed version of a product: its child's "version" in the user data, 0 when absent. */
    float getInstalledVersion (juce::String product);
    /** The file in the update folder named by the last part of a download address; the empty
        file for an address that names none, or names ".", ".." or a path. A folder in the way
        inside the update folder is deleted (never through a link). */
    static juce::File getUpdateFileForURL (juce::URL address);
    /** The page of a product on the vendor's web site. */
    static juce::URL getProductPage (const juce::String& product);

    /** Draws the rows and makes and updates their buttons. */
    void paint (juce::Graphics&) override;
    /** Repeats the request while no rows exist (at most every 2 s) and repaints. */
    void timerCallback() override;
    /** An action button opens the product's page, then closes the panel. */
    void buttonClicked (juce::Button*) override;
    /** Takes the answer of the panel's own client. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int tickMs = 66;
    /** The least time between two version requests. */
    static constexpr juce::uint32 retryMs = 2000;

    juce::ValueTree userTree;
    juce::ValueTree versions;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> actionButtons;
    API_Adaptor client;

private:
    bool hasRows() const { return versions.isValid() && versions.getNumChildren() > 0; }
    void askForVersions();
    /** Sets an action button's text and state for its row. */
    void updateActionButton (juce::TextButton& button, const juce::String& product, float available,
                             const juce::File& updateFile);

    juce::uint32 lastRequestTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePanel)
};
