#include "online/UpdatePanel.h"
#include "framework/globals.h"

UpdatePanel::UpdatePanel (juce::ValueTree data) : userData (data)
{
    removeOldInstallers (updateDir, juce::Time::getCurrentTime());
    apiAdaptor.addChangeListener (this);
    apiAdaptor.getAllCurrentVersions();

    versions.setJustificationType (juce::Justification::topLeft);
    versions.setText ("Looking for updates...", juce::dontSendNotification);
    addAndMakeVisible (versions);
    setSize (500, 550);
    startTimer (66);
}

UpdatePanel::~UpdatePanel()
{
    apiAdaptor.removeChangeListener (this);
}

int UpdatePanel::removeOldInstallers (const juce::File& folder, juce::Time now)
{
    if (! folder.isDirectory() || folder.isSymbolicLink())
        return 0;

    int deleted = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.pkg;*.exe", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        // A link inside the folder may point anywhere: neither it nor its target is ours to delete.
        if (file.isSymbolicLink() || ! file.isAChildOf (folder) || ! file.getLinkedTarget().isAChildOf (folder))
            continue;
        const double days = (double) (now - file.getLastModificationTime()).inMilliseconds() * 0.001 / 86400.0;
        if (days > 3.0 && file.deleteFile())
            ++deleted;
    }
    return deleted;
}

void UpdatePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    timerCallback();
}

void UpdatePanel::timerCallback()
{
    const auto answer = apiAdaptor.getMostRecentResponseOfType (API_Adaptor::endpoint ("updates/get_all_current_versions/"));
    if (! answer.isAnswerTo ("updates/get_all_current_versions/"))
        return;
    apiAdaptor.removeResponse (answer);

    if (answer.text.isEmpty())
    {
        versions.setText ("The update service could not be reached.", juce::dontSendNotification);
        return;
    }
    juce::StringArray lines;
    for (int i = 0; i < answer.tree.getNumProperties(); ++i)
    {
        const auto key = answer.tree.getPropertyName (i);
        lines.add (key.toString() + ": " + answer.tree[key].toString());
    }
    versions.setText (lines.isEmpty() ? juce::String ("No versions listed.") : lines.joinIntoString ("\n"),
                      juce::dontSendNotification);
}

void UpdatePanel::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
}

void UpdatePanel::resized()
{
    versions.setBounds (getLocalBounds().reduced (10));
}
