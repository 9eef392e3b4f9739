#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One user's profile picture, found through the user's profile on the web service and kept
    as a local download. The signed-in user's own box takes a click: the chosen picture is
    cropped to its centre square, scaled to 80 x 80, kept as a JPEG in the settings folder and
    uploaded. Each box has its own web client. Message thread only; the upload blocks it for up
    to its time-out. */
class UserImageBox : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ValueTree::Listener
{
public:
    /** The id is not used: the box starts with the signed-in user. */
    explicit UserImageBox (int unusedUserId = -1);
    ~UserImageBox() override;

    /** Shows another user (-1: nobody): clears the picture and asks for that user's profile. */
    void setUserId (int id);
    int getUserId() const noexcept { return userId; }
    /** The chooser of the last accepted click, or null. */
    const juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    /** Shows the picture last chosen on this machine, when its file exists. */
    void loadLocalImage();
    /** Crops, scales, keeps and uploads a chosen picture; the file chooser's result comes here.
        A file without a picture extension (png, jpg, jpeg, gif) changes nothing. */
    void uploadImageFile (const juce::File& chosen);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}

    /** The side of the square picture that is kept and uploaded. */
    static constexpr int uploadedSide = 80;

    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor client;
    juce::Image picture { juce::Image::RGB, 200, 200, true };
    /** The signed-in user's picture as last chosen here. */
    const juce::File localFile;

private:
    /** Takes a stored profile answer: shows the local copy of its picture and fetches it when missing. */
    void takeProfile (const API_Adaptor::Response& answer);

    int userId = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    /** Held so that no other holder's assignment can take the box's registration away. */
    juce::ValueTree sharedTree;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserImageBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};
