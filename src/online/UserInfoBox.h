#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "online/UserImageBox.h"
#include "ui/style/ColorShiftingComponent.h"

/** A user's profile card: the picture beside the name, headline and web address. It shows a
    user of the web service from a profile answer of its own client (its owner asks), or the
    signed-in user from the shared user data. Only the signed-in user's own card can be edited;
    an edit is kept, saved and sent when its field loses focus. Message thread only; an edit's
    request blocks it for the request's time-out. */
class UserInfoBox : public ColorShiftingComponent,
                    public juce::TextEditor::Listener,
                    public juce::ChangeListener
{
public:
    /** The id is not used: what the card shows is set by setUser or by an answer. */
    explicit UserInfoBox (int unusedUserId = -1);
    ~UserInfoBox() override;

    /** Shows a user tree (a handle on it, not a copy): "label_name" (else "name"), "headline"
        and "url", "-" for a missing one; its "id" picks the picture. */
    void setUser (juce::ValueTree user);
    /** Edits for the own card only; an empty headline or address hides on another's card. */
    void refreshUI();
    /** True when the shown tree's "userId" is the signed-in user's id. */
    bool isOwnCard() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Shows the newest stored profile answer of the card's client. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Keeps, saves and sends an edited field. */
    void textEditorFocusLost (juce::TextEditor&) override;

    /** The card's own client; its owner asks it for a user's profile. */
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree shownUser;
    UserImageBox imageBox;
    juce::TextEditor nameField { "userName" }, headlineField { "userHeadline" }, urlField { "userURL" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
