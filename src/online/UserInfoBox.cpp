#include "online/UserInfoBox.h"

UserInfoBox::UserInfoBox (int)
{
    nameField.setReadOnly (true);
    nameField.setColour (juce::TextEditor::textColourId, findColour (10006));
    addAndMakeVisible (nameField);
}

UserInfoBox::~UserInfoBox() = default;

void UserInfoBox::setUser (juce::ValueTree user)
{
    shownUser = user;
    const auto key = user.hasProperty ("label_name") ? "label_name" : "name";
    nameField.setText (user.getProperty (key, "-").toString(), juce::sendNotification);
    repaint();
}

void UserInfoBox::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
}

void UserInfoBox::resized()
{
    nameField.setBounds (getLocalBounds().reduced (4).removeFromTop (24));
}
