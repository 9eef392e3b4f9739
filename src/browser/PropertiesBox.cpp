/*
 * Keeps the row it is given and, if that is valid, has the user card's client ask for the profile
 * of the row's id.
 */
#include "browser/PropertiesBox.h"

PropertiesBox::PropertiesBox (juce::ValueTree initial) : item (initial), userCard (std::make_unique<UserInfoBox>())
{
    addAndMakeVisible (*userCard);
    setItem (item);
}

void PropertiesBox::setItem (juce::ValueTree row)
{
    item = row;
    if (! item.isValid())
        return;
    const int id = item.getProperty ("id", 0);
    if (id >= 0)
        userCard->client.getUserInfo (id, false);
    userCard->setVisible (true);
    repaint();
}
