/*
 * Ties the account page to the shared user data, with the tree as the meeting point. Profile
 * answers and the user's edits are written into it, and each changed property calls refreshUI,
 * which reads the sign-in state and updates the controls. userTree is a handle on the shared tree,
 * so a change made through another handle arrives the same way. refreshUI must therefore not set a
 * property itself, or it would be called again from within. Signing out empties the same tree and
 * then tells the page's own listeners.
 */
#include "online/UserProfileLayout.h"
#include "online/StoredAnswers.h"

UserProfileLayout::UserProfileLayout()
{
    userTree = sharedData->userData;
    userTree.addListener (this);

    const auto headline = userTree["headline"].toString();
    const auto url = userTree["url"].toString();

    addAndMakeVisible (signButton);
    signButton.addListener (this);
    signButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addAndMakeVisible (imageBox);
    imageBox.loadLocalImage();
    imageBox.setUserId (sharedData->getUserId());

    const auto placeholderColour = findColour (10006).withAlpha ((juce::uint8) 128);
    const std::tuple<juce::TextEditor*, const char*, juce::String> editors[] = {
        { &nameEditor, "Your Name", {} }, { &headlineEditor, "Your headline!", headline }, { &urlEditor, "Your Website!", url }
    };
    for (auto& [editor, placeholder, text] : editors)
    {
        addAndMakeVisible (*editor);
        editor->setTextToShowWhenEmpty (placeholder, placeholderColour);
        // The name is left to refreshUI below, which fills or empties it by the sign-in state.
        if (editor != &nameEditor)
            editor->setText (text, true);
        editor->addListener (this);
    }

    setRepaintsOnMouseActivity (true);
    client.addChangeListener (this);
    // Asked for only after the listener is registered, so that the answer's change message reaches
    // this page.
    client.getUserInfo (sharedData->getUserId(), false);
    refreshUI();
}

UserProfileLayout::~UserProfileLayout()
{
    userTree.removeListener (this);
    client.removeChangeListener (this);
    for (auto* editor : { &nameEditor, &headlineEditor, &urlEditor })
        editor->removeListener (this);
    signButton.removeListener (this);
}

void UserProfileLayout::refreshUI()
{
    const int id = sharedData->getUserId();
    if (id == -1)
    {
        nameEditor.setText ({}, true);
        nameEditor.setEnabled (false);
        signButton.setButtonText ("Login");
        imageBox.setUserId (-1);
    }
    else
    {
        nameEditor.setEnabled (true);
        nameEditor.setText (sharedData->getUserName(), true);
        imageBox.setUserId (id);
        signButton.setButtonText ("Logout");
    }
    // Signing in or out leaves the page's size as it was, so no resize would bring the layout up
    // to date.
    resized();
    repaint();
}

void UserProfileLayout::resized()
{
    if (getHeight() < minimumHeight)
    {
        // The resize this causes does the layout.
        setBounds (getX(), getY(), getWidth(), minimumHeight);
        return;
    }
    if (sharedData->getUserId() == -1)
        return;

    const int w = getWidth();
    // At a width of 300 the picture is 75 wide and ends at y 95; the button starts at 75, so both
    // end at the same height.
    const int side = (int) ((float) w * 0.25f);
    imageBox.setVisible (true);
    nameEditor.setVisible (true);
    imageBox.setBounds (10, 20, side, side);
    nameEditor.setBounds (2 * w / 3, imageBox.getY(), w / 3 - 10, 20);
    signButton.setBounds (2 * w / 3, imageBox.getBottom() - 20, w / 3 - 10, 20);
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    refreshColors();
    // At a width of 300 the picture ends at 85, the bar runs from 95 to 290 and the name from 195
    // to 280. This replaces the place resized gave the name editor. Setting bounds that have not
    // changed does nothing, so painting does not keep causing new paints.
    const int w = getWidth();
    const int left = imageBox.getRight() + 10, top = imageBox.getY();

    g.setColour (findColour (10020).withRotatedHue (0.1f).withMultipliedBrightness (0.8f));
    g.fillRect (left, top, w - 10 - left, 20);
    g.setColour (findColour (10006));
    g.drawText ("Username", left + 10, top, 100, 20, juce::Justification::centredLeft, true);

    // The name sits inside the bar, right of its label.
    nameEditor.setBounds (left + 100, top + 2, w - left - 120, 16);
}

void UserProfileLayout::buttonClicked (juce::Button* button)
{
    if (button != &signButton || sharedData->getUserId() == -1)
        return;

    // Emptied in place, not replaced, so that every handle on the shared tree sees the sign-out.
    // Counting down keeps the remaining indices valid, and each property removed afterwards runs
    // refreshUI.
    for (int i = userTree.getNumChildren(); --i >= 0;)
        userTree.removeChild (i, nullptr);
    userTree.removeAllProperties (nullptr);

    // Saved at once: a crash before the next save must not sign the user back in. The save
    // notes the content folder in the tree; signed out, the tree stays empty.
    sharedData->saveUserData();
    userTree.removeProperty ("directory", nullptr);
    sendChangeMessage();
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto answers = copyStoredAnswers (client);
    for (int i = answers.size(); --i >= 0;)
    {
        const auto& answer = answers.getReference (i);
        if (! answer.isAnswerTo ("registration/get_user_info/"))
            continue;

        // The same guard as every other copy of an answer: the service never sets where our
        // files live, who is signed in or a credential.
        for (int p = 0; p < answer.tree.getNumProperties(); ++p)
        {
            // Properties the answer lacks keep their value. A value that differs runs refreshUI at
            // once, before the next one is copied.
            const auto key = answer.tree.getPropertyName (p);
            if (! MySharedData::isLocalOnlyKey (key))
                userTree.setProperty (key, answer.tree.getProperty (key), nullptr);
        }
        nameEditor.setText (userTree["user_name"].toString(), true);
        headlineEditor.setText (userTree["userHeadline"].toString(), true);
    }
    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshUI();
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor& editor)
{
    // refreshUI disables only the name editor, so this test is what keeps headline and address
    // edits out of a signed-out tree.
    if (sharedData->getUserId() == -1)
        return;

    // Read before the first write: setProperty runs refreshUI at once, and that refills the name
    // editor, with the old "name" as long as only "user_name" has changed.
    const auto text = editor.getText();
    juce::ValueTree changes ("userInfo");
    if (&editor == &nameEditor)
    {
        // "name" too: the page shows "name" before "user_name", so the edit would not show.
        userTree.setProperty ("user_name", text, nullptr);
        userTree.setProperty ("name", text, nullptr);
        changes.setProperty ("name", text, nullptr);
    }
    else if (&editor == &headlineEditor)
    {
        userTree.setProperty ("userHeadline", text, nullptr);
        changes.setProperty ("headline", text, nullptr);
    }
    else if (&editor == &urlEditor)
    {
        userTree.setProperty ("userURL", text, nullptr);
        changes.setProperty ("url", text, nullptr);
    }
    else
    {
        return;
    }
    sharedData->saveUserData();
    API_Adaptor::setUserInfo (changes);
}
