#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "online/UserImageBox.h"
#include "ui/style/ColorShiftingComponent.h"

/** The "MY ACCOUNT" page of the account panel: the signed-in user's picture, a "Username" bar
    with the editable name and the "Logout" button. It keeps the shared user data in step with
    the user's profile on the web service, sends the user's edits back and signs the user out.

    The account panel owns and deletes it. Message thread only; an edit's request blocks it for
    the request's time-out. */
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::TextEditor::Listener,
                          public juce::Button::Listener,
                          public juce::ChangeListener,
                          public juce::ValueTree::Listener,
                          public juce::ChangeBroadcaster
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Signs the user out: empties the shared user data, saves it at once and sends a change message. */
    void buttonClicked (juce::Button*) override;
    /** Copies the stored profile answers of the page's client into the shared user data. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    /** Any change of the shared user data shows the state again. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    /** Keeps, saves and sends an edited field while someone is signed in. */
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Brings the name, the button and the picture in line with who is signed in. */
    void refreshUI();

    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    UserImageBox imageBox;
    juce::TextButton signButton;
    juce::ValueTree userTree;
    int minimumHeight = 200;
    juce::TextEditor nameEditor { "userName" }, headlineEditor { "userHeadline" }, urlEditor { "userURL" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};
