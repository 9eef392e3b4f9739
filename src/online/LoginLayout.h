#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The account panel's sign-in and sign-up form: two mode tabs, four one-line fields that show
    their prompts as text while empty, and one action button. A sign-up is checked before
    anything is sent; both modes talk to the web service inside the click and, once an answer is
    accepted, fill the shared user data and send one change message.

    The typed password only ever travels in the request: it is never put into the user data,
    so it can reach no file. Message thread only; the requests block it for their time-outs. */
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    public juce::Button::Listener,
                    public juce::Label::Listener
{
public:
    LoginLayout();
    ~LoginLayout() override;

    void visibilityChanged() override;
    /** Lays the rows out while nobody is signed in; changes nothing for a signed-in user. */
    void resized() override;

    /** Shows typed characters of the password fields as "*" while they are edited. */
    void editorShown (juce::Label*, juce::TextEditor&) override;
    /** An emptied field gets its prompt back. */
    void labelTextChanged (juce::Label*) override;
    /** The tabs switch the mode; the action button logs in or signs up. */
    void buttonClicked (juce::Button*) override;

    /** Arranges the fields for the mode, then lays them out. */
    void checkLayout();
    /** Shows prompts in italics at half opacity, typed text plainly. */
    void refreshUI();

    /** The prompts the fields show while empty. */
    static constexpr const char* emailPrompt = "email";
    static constexpr const char* userPrompt = "username or email";
    static constexpr const char* passwordPrompt = "password";
    static constexpr const char* confirmPrompt = "password (confirm)";

    juce::Label emailLabel, userLabel, passwordLabel { "password" }, confirmLabel { "password2" };
    juce::TextButton signUpTab { "Sign Up" }, loginTab { "Login" }, submitButton { "Login" };

private:
    void login();
    void signUp();
    /** The checks of a new account, in order; the first failure's message, or empty. */
    juce::String checkSignUp() const;
    /** Takes an accepted answer into the shared user data; `typedEmail` stands in for an
        e-mail the answer does not carry. */
    void acceptAnswer (const juce::ValueTree& answer, const juce::String& typedEmail);
    /** Fetches the signed-in user's profile into the shared user data. */
    void fetchProfile();
    void setButtonText (juce::TextButton& button, const juce::String& text);

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
