/*
 * Fills the picture and the three text fields from one user tree and sends edits the other way. A
 * change message from the client leads to the stored profile answer, whose tree goes to setUser;
 * an owner may call setUser directly. setUser keeps the tree before it calls refreshUI, because
 * isOwnCard reads that tree to decide whether the fields can be edited. When a field loses focus,
 * its text goes into the shared user data, is saved and is then sent.
 */
#include "online/UserInfoBox.h"
#include "online/StoredAnswers.h"

UserInfoBox::UserInfoBox (int)
{
    imageBox.setUserId (-1);
    addAndMakeVisible (imageBox);

    // The cast picks the 0..255 overload of withAlpha, where 128 is about half opaque; a plain int
    // would fit both overloads and not compile.
    const auto emptyColour = findColour (10006).withAlpha ((juce::uint8) 128);
    for (auto* field : { &nameField, &headlineField, &urlField })
    {
        addAndMakeVisible (*field);
        field->setTextToShowWhenEmpty ({}, emptyColour);
        field->setText ({}, true);
        field->addListener (this);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    }

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);
    client.addChangeListener (this);
    setVisible (true);
    refreshUI();
}

UserInfoBox::~UserInfoBox()
{
    client.removeChangeListener (this);
    for (auto* field : { &nameField, &headlineField, &urlField })
        field->removeListener (this);
}

void UserInfoBox::setUser (juce::ValueTree user)
{
    shownUser = user;
    // An invalid tree has no properties: it shows "-" in all three fields and gives the picture
    // -1, nobody.
    const auto nameKey = user.hasProperty ("label_name") ? "label_name" : "name";
    nameField.setText (user.getProperty (nameKey, "-").toString(), true);
    headlineField.setText (user.getProperty ("headline", "-").toString(), true);
    urlField.setText (user.getProperty ("url", "-").toString(), true);
    imageBox.setUserId ((int) user.getProperty ("id", -1));
    refreshUI();
}

bool UserInfoBox::isOwnCard() const
{
    const int own = sharedData->getUserId();
    // A tree without "userId" reads as -1, the same number as nobody signed in; the first test
    // keeps the two from matching.
    return own != -1 && own == (int) shownUser.getProperty ("userId", -1);
}

void UserInfoBox::refreshUI()
{
    const bool own = isOwnCard();
    for (auto* field : { &nameField, &headlineField, &urlField })
        field->setEnabled (own);
    // setUser fills in "-" for a missing property, which is not empty, so on another user's card
    // only a property that is present but empty hides its field.
    headlineField.setVisible (own || headlineField.getText().isNotEmpty());
    urlField.setVisible (own || urlField.getText().isNotEmpty());
}

void UserInfoBox::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
}

void UserInfoBox::resized()
{
    const int w = getWidth(), h = getHeight();
    if (h < 90)
    {
        // A low card places only the picture and the name: at 200 x 60 the picture ends at 60 and
        // the name runs from 64 to 196.
        imageBox.setBounds (0, 0, h, h);
        const int r = imageBox.getRight();
        nameField.setBounds (r + 4, 4, w - r - 8, h - 8);
        return;
    }

    const int s = h - 8;
    imageBox.setBounds (4, 4, s, s);
    const int r = imageBox.getRight(), fieldWidth = w - r - 9;
    nameField.setBounds (r + 4, 4, fieldWidth, 20);
    headlineField.setBounds (r + 4, 29, fieldWidth, 20);
    urlField.setBounds (r + 4, 54, fieldWidth, 20);
    urlField.setVisible (false);
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return repaint();

    const auto answers = copyStoredAnswers (client);
    for (int i = answers.size(); --i >= 0;)
        if (answers.getReference (i).isAnswerTo ("registration/get_user_info/"))
            return setUser (answers.getReference (i).tree);
    repaint();
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor& field)
{
    // The fields of another user's card are disabled; this guards a focus change made in code.
    if (! isOwnCard())
        return;

    const std::tuple<juce::TextEditor*, const char*, const char*> keys[] = {
        { &nameField, "user_name", "name" }, { &headlineField, "userHeadline", "headline" }, { &urlField, "userURL", "url" }
    };
    juce::ValueTree changes ("userInfo");
    for (auto [editor, localKey, sentKey] : keys)
    {
        if (editor != &field)
            continue;
        const auto text = field.getText();
        sharedData->userData.setProperty (localKey, text, nullptr);
        // "name" is what every view shows first, so an edited name must replace it too.
        if (editor == &nameField)
            sharedData->userData.setProperty ("name", text, nullptr);
        // Saved before the blocking request, so the edit is kept even when the service cannot be
        // reached.
        sharedData->saveUserData();
        changes.setProperty (sentKey, text, nullptr);
    }
    API_Adaptor::setUserInfo (changes);
}
