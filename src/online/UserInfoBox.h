#pragma once

#include "ui/style/ColorShiftingComponent.h"

/** A user's profile card; for now it shows the user's name. Message thread only. */
class UserInfoBox : public ColorShiftingComponent
{
public:
    /** The id is not used: what the card shows is set by setUser. */
    explicit UserInfoBox (int unusedUserId = -1);
    ~UserInfoBox() override;

    /** Shows a user tree (a handle on it, not a copy): its "label_name", else its "name". */
    void setUser (juce::ValueTree user);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextEditor nameField { "userName" };

private:
    juce::ValueTree shownUser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
