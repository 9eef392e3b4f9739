#pragma once

#include "online/UserInfoBox.h"
#include "ui/style/ColorShiftingComponent.h"

#include <memory>

/** The details of the browser's focused result. The browser keeps it hidden; what it does is ask,
    through its user card's own client, for the profile of the user each focused row names.
    Message thread only. */
class PropertiesBox : public ColorShiftingComponent
{
public:
    explicit PropertiesBox (juce::ValueTree item);

    /** Takes a row: asks for the profile of its "id" (0 when missing; the client sends nothing
        for ids below 1) and shows the card. An invalid tree changes nothing else. */
    void setItem (juce::ValueTree row);

    juce::ValueTree item;
    std::unique_ptr<UserInfoBox> userCard;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesBox)
};
