/*
 * Runs sign-in and registration from one form. A click on the action button goes through attempt()
 * to login() or signUp(); an accepted answer passes to acceptAnswer(), which updates the shared
 * user data, notifies listeners, fetches the profile and saves. checkLayout() works out the mode
 * and keeps it in registerShown, which decides the request. It also rewrites field text, so
 * refreshUI(), which styles fields by their text, follows it wherever both run.
 */
#include "online/LoginLayout.h"
#include "online/API_Adaptor.h"
#include "online/JsonToJuceReader.h"
#include "online/ProperName.h"
#include "online/WebForm.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/MessageWindows.h"

namespace
{
constexpr int loginTimeoutMs = 8000;
constexpr int rowHeight = 20;

/** An answer counts once it says something: an empty or unreadable one is a failed connection,
    and taking it as a sign-in would sign the user out for nothing. */
bool isAccepted (const juce::ValueTree& answer)
{
    // login() starts from an empty tree, so text that could not be parsed leaves no properties and
    // no children and fails here.
    return answer.isValid() && ! answer.hasProperty ("error_message")
           && (answer.getNumProperties() > 0 || answer.getNumChildren() > 0);
}

bool isKnownAccount (const juce::String& email)
{
    return email.isNotEmpty() && email != MySharedData::noAccountEmail;
}
}   // namespace

LoginLayout::LoginLayout()
{
    auto email = sharedData->getEmail();
    if (! isKnownAccount (email))
        email = emailPrompt;

    const auto fieldColour = findColour (10006);
    const std::pair<juce::Label*, juce::String> fields[] = { { &emailLabel, email },
                                                             { &userLabel, userPrompt },
                                                             { &passwordLabel, passwordPrompt },
                                                             { &confirmLabel, confirmPrompt } };
    for (auto [field, text] : fields)
    {
        field->setColour (juce::TextEditor::textColourId, fieldColour);
        field->setColour (juce::Label::outlineColourId, fieldColour);
        addAndMakeVisible (*field);
        field->setEditable (true, false, false);
        field->setText (text, juce::dontSendNotification);
        field->addListener (this);
    }

    submitButton.addMouseListener (this, false);
    for (auto* button : { &signUpTab, &loginTab, &submitButton })
    {
        button->setToggleState (button == &signUpTab, juce::dontSendNotification);
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::purple);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // A known account starts in login mode, everyone else in sign-up mode.
    if (email != emailPrompt && email.isNotEmpty())
    {
        loginTab.setToggleState (true, juce::dontSendNotification);
        signUpTab.setToggleState (false, juce::dontSendNotification);
    }

    checkLayout();
    refreshUI();
}

LoginLayout::~LoginLayout()
{
    submitButton.removeMouseListener (this);
    for (auto* field : { &emailLabel, &userLabel, &passwordLabel, &confirmLabel })
        field->removeListener (this);
    for (auto* button : { &signUpTab, &loginTab, &submitButton })
        button->removeListener (this);
}

void LoginLayout::visibilityChanged()
{
    checkLayout();
    refreshUI();
    resized();
}

void LoginLayout::resized()
{
    if (sharedData->getUserId() != -1)
        return;

    const int w = getWidth(), half = (int) ((float) w * 0.5f);
    signUpTab.setBounds (0, 0, half, rowHeight);
    loginTab.setBounds (half, 0, half, rowHeight);
    emailLabel.setBounds (0, 30, w, rowHeight);
    userLabel.setBounds (0, 60, w, rowHeight);
    passwordLabel.setBounds (0, 90, w, rowHeight);
    confirmLabel.setBounds (0, 120, w, rowHeight);
    submitButton.setBounds (0, 150, w, rowHeight);
    submitButton.setVisible (true);
}

void LoginLayout::setButtonText (juce::TextButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void LoginLayout::checkLayout()
{
    const bool signUpMode = sharedData->getUserId() != -1 || signUpTab.getToggleState();
    // attempt() goes by this flag and not by the tabs, so the request matches the text on the
    // button.
    registerShown = signUpMode;
    emailLabel.setVisible (signUpMode);
    confirmLabel.setVisible (signUpMode);

    if (signUpMode)
    {
        userLabel.setText ("username", juce::dontSendNotification);
        setButtonText (submitButton, "Register");
    }
    else
    {
        const auto email = sharedData->getEmail();
        userLabel.setText (isKnownAccount (email) ? email : juce::String (userPrompt), juce::dontSendNotification);
        setButtonText (submitButton, "Login");
    }
    resized();
}

void LoginLayout::refreshUI()
{
    const juce::Font plain (12.0f), italic (12.0f, juce::Font::italic);
    const auto colour = findColour (10006);
    const std::pair<juce::Label*, const char*> fields[] = {
        { &userLabel, "username" }, { &passwordLabel, "password" }, { &confirmLabel, "password" }, { &emailLabel, "email" }
    };
    for (auto [field, keyword] : fields)
    {
        // A keyword inside the text marks a prompt, so "username" covers both "username" and
        // "username or email", and "password" also covers "password (confirm)".
        const bool prompt = field->getText().containsIgnoreCase (keyword);
        const auto font = prompt ? italic : plain;
        const auto shown = prompt ? colour.withAlpha ((juce::uint8) 0x80) : colour;
        field->setColour (10006, shown);
        field->setColour (juce::Label::textColourId, shown);
        if (field->getFont() != font)
            field->setFont (font);
    }
}

void LoginLayout::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label == &passwordLabel || label == &confirmLabel)
        editor.setPasswordCharacter ('*');
}

// A Label calls this after an edit by the user. The prompt goes back without a notification, which
// would call this method again.
void LoginLayout::labelTextChanged (juce::Label* label)
{
    if (label->getText().isEmpty())
    {
        const std::pair<juce::Label*, const char*> prompts[] = {
            { &emailLabel, emailPrompt }, { &userLabel, userPrompt }, { &passwordLabel, passwordPrompt }, { &confirmLabel, confirmPrompt }
        };
        for (auto [field, prompt] : prompts)
            if (field == label)
                field->setText (prompt, juce::dontSendNotification);
    }
    refreshUI();
}

void LoginLayout::buttonClicked (juce::Button* button)
{
    if (button == &signUpTab || button == &loginTab)
    {
        signUpTab.setToggleState (button == &signUpTab, juce::dontSendNotification);
        loginTab.setToggleState (button == &loginTab, juce::dontSendNotification);
        checkLayout();
    }
    else if (button == &submitButton && ! attemptInFlight && ! pressBeganInFlight)
    {
        // Two guards apply: attemptInFlight stops a second attempt from starting inside a running
        // one, and pressBeganInFlight drops a click that waited in the queue until the first was
        // over.
        attempt();
    }
}

// Suppose an attempt ends at second 8. A press made at second 5 but delivered afterwards is older
// than lastAttemptEnd, so its click is dropped; one made at second 9 goes through.
void LoginLayout::mouseDown (const juce::MouseEvent& e)
{
    // The event carries the time of the press itself, not of its late delivery.
    if (e.eventComponent == &submitButton)
        pressBeganInFlight = attemptInFlight || e.eventTime < lastAttemptEnd;
}

// A mouse listener is called after the button's own mouseUp(), so the click has already been
// judged by this flag. Clearing it earlier would let a held-up press start another request.
void LoginLayout::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &submitButton)
        pressBeganInFlight = false;
}

void LoginLayout::attempt()
{
    // The calls below show messages and notify others, and the form may be gone when they return;
    // in that case no member may be touched.
    const juce::Component::SafePointer<LoginLayout> alive (this);
    attemptInFlight = true;
    if (registerShown)
        signUp();
    else
        login();
    if (alive == nullptr)
        return;

    forgetPasswords();
    attemptInFlight = false;
    lastAttemptEnd = juce::Time::getCurrentTime();
}

void LoginLayout::forgetPasswords()
{
    passwordLabel.setText (passwordPrompt, juce::dontSendNotification);
    confirmLabel.setText (confirmPrompt, juce::dontSendNotification);
    refreshUI();
}

void LoginLayout::login()
{
    const auto typed = userLabel.getText();
    const auto url = API_Adaptor::endpoint ("customer/login/")
                         .withParameter ("email", typed)
                         .withParameter ("password", passwordLabel.getText());
    // Without a root address nothing is sent; the empty text leaves the answer empty, which ends
    // below as "Network Error".
    const auto text = API_Adaptor::getRootAddress().isEmpty() ? juce::String() : webform::postAtOnce (url, loginTimeoutMs);

    juce::ValueTree answer ("response");
    JsonToJuceReader().ReadJsonSynchronous (text, answer);

    // Whoever is signed in stays so until an answer names somebody else.
    if (answer.hasProperty ("error_message"))
        return displayMessageWindow (answer["error_message"].toString());
    if (! isAccepted (answer))
        return displayMessageWindow ("Network Error");

    // This handle shares the user data, so the old account is cleared in place and SignOutWatch
    // goes on observing the same tree. Removing an "id" property here triggers it and resets the
    // password fields; the password has already been sent by then.
    auto tree = sharedData->userData;
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);
    tree.removeAllProperties (nullptr);

    acceptAnswer (answer, typed);
}

juce::String LoginLayout::checkSignUp() const
{
    const auto email = emailLabel.getText();
    // The prompt itself, "email", has no @ and is refused, so an untouched field cannot pass.
    if (email.isEmpty() || ! email.containsChar ('@') || ! email.containsChar ('.') || email.containsChar (' '))
        return "Invalid Email";

    const auto user = userLabel.getText();
    if (user.isEmpty() || user == userPrompt || asIdentifier (user) != user)
        return "User Name Invalid";

    // Two untouched fields fail too, since "password" differs from "password (confirm)".
    if (passwordLabel.getText() != confirmLabel.getText())
        return "Passwords Don't Match";
    return {};
}

void LoginLayout::signUp()
{
    // A failed check sends nothing, but attempt() still clears both password fields afterwards.
    if (const auto problem = checkSignUp(); problem.isNotEmpty())
        return displayMessageBox (this, problem);

    const auto email = emailLabel.getText();
    const auto answer = API_Adaptor::customerRegistration (email, userLabel.getText(), passwordLabel.getText());
    if (answer.hasProperty ("error_message"))
        return displayMessageWindow (answer["error_message"].toString());
    if (! isAccepted (answer))
        return displayMessageWindow ("Network Error");

    acceptAnswer (answer, email);
}

void LoginLayout::acceptAnswer (const juce::ValueTree& answer, const juce::String& typedEmail)
{
    displayMessageWindow ("Success!!");
    sharedData->update_TW_UserData (answer);

    // The shared data never takes an e-mail from an answer on its own: it is set here, from
    // the answer of the request the user just made, or from what the user typed.
    auto email = answer["email"].toString();
    // A login name such as "sam" has no @ and is not taken for an address; the stored e-mail is
    // then left alone.
    if (email.isEmpty() && typedEmail.containsChar ('@'))
        email = typedEmail;
    if (email.isNotEmpty())
        sharedData->userData.setProperty ("email", email, nullptr);

    // The e-mail has to be set by now because fetchProfile() asks by it. Saving comes last so that
    // it follows the profile update, and it happens even when the fetch fails.
    sendChangeMessage();
    fetchProfile();
    sharedData->saveUserData();
}

void LoginLayout::fetchProfile()
{
    API_Adaptor client;
    auto profile = client.get_TW_UserInfo (sharedData->getEmail(), true);
    if (! profile.hasProperty ("userId"))
        return displayMessageWindow ("Network Error");

    sharedData->update_TW_UserData (profile);
    if (profile["name"].toString().isEmpty())
    {
        // A nameless profile takes its name from the user field. This must precede checkLayout(),
        // which overwrites that field.
        profile.setProperty ("name", userLabel.getText(), nullptr);
        API_Adaptor::setUserInfo (profile);
    }
    checkLayout();
    refreshUI();
}

//==============================================================================
LoginLayout::SignOutWatch::SignOutWatch (juce::ValueTree userData, std::function<void()> onSignOut)
    : tree (std::move (userData)), signedOut (std::move (onSignOut))
{
    // A ValueTree listener is attached to this handle, not to the data behind it, so the watch
    // keeps its own handle for as long as it listens.
    tree.addListener (this);
}

LoginLayout::SignOutWatch::~SignOutWatch()
{
    tree.removeListener (this);
}

void LoginLayout::SignOutWatch::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // JUCE reports a removed property through this callback as well, so an absent "id" means it
    // was just removed; changing it from 5 to 7 leaves it present and calls nothing. Changes in
    // child trees arrive here too, and the comparison with tree filters them out.
    if (changed == tree && property == juce::Identifier ("id") && ! tree.hasProperty (property))
        signedOut();
}
