#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The account panel's sign-in and sign-up form: two mode tabs, four one-line fields that show
    their prompts as text while empty, and one action button. A sign-up is checked before
    anything is sent; both modes talk to the web service inside the click and, once an answer is
    accepted, fill the shared user data and send one change message.

    The action button does what it reads, "Login" or "Register", whatever the tabs say. A press
    of it that began while a sign-in or registration was in flight is dropped: the request blocks
    the message thread, so such presses only arrive once it is over.

    The typed password only ever travels in the request: it is never put into the user data,
    so it can reach no file, and both password fields forget it when an attempt ends and when
    the user is signed out. Message thread only; the requests block it for their time-outs. */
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
    /** The tabs switch the mode; the action button logs in or signs up, as it reads. */
    void buttonClicked (juce::Button*) override;
    /** Notes whether a press on the action button began during an attempt. */
    void mouseDown (const juce::MouseEvent&) override;
    /** Ends a press on the action button; it comes after the button's click. */
    void mouseUp (const juce::MouseEvent&) override;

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
    /** Calls back when the "id" that marks a signed-in user leaves the shared user data,
        whichever screen signed the user out. */
    struct SignOutWatch : private juce::ValueTree::Listener
    {
        SignOutWatch (juce::ValueTree userData, std::function<void()> onSignOut);
        ~SignOutWatch() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        juce::ValueTree tree;
        std::function<void()> signedOut;
    };

    /** A sign-in or a registration, then the passwords are forgotten whatever its outcome. */
    void attempt();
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
    /** Puts the prompts back into both password fields. */
    void forgetPasswords();

    juce::SharedResourcePointer<MySharedData> sharedData;
    /** What the action button reads: "Register" when true, "Login" otherwise. */
    bool registerShown = false;
    /** True from the start of a sign-in or registration to its end. */
    bool attemptInFlight = false;
    /** When the last attempt ended: a press that began before was held up behind it. */
    juce::Time lastAttemptEnd;
    /** Whether the press now on the action button began while an attempt was in flight. */
    bool pressBeganInFlight = false;
    SignOutWatch signOutWatch { sharedData->userData, [this] { forgetPasswords(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
