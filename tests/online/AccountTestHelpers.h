#pragma once

#include "../TestHelpers.h"
#include "StandInServer.h"
#include "framework/MySharedData.h"
#include "platform/BrowserLauncher.h"
#include "ui/style/MessageWindows.h"
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

namespace testing_helpers
{
/** How long a test waits for the stand-in's answer: the tests share a loaded machine. */
constexpr int networkWaitMs = 15000 * slowdown;

/** The account screens' common ground: the look, the shared state with the web client's handle
    on its user data, a stand-in service, and what the screens show and open, caught. */
class AccountTest : public ::testing::Test
{
protected:
    AccountTest()
    {
        StyleSheet::installIfMissing();
        savedHandle = userData;
        userData = shared->userData;
        emptyUserData();
        MessageWindows::setPresenter ([this] (const juce::String& text) { shown.add (text); });
        setBrowserProcessStarterForTests ([this] (const juce::StringArray& arguments) {
            launched.add (arguments.joinIntoString (" "));
            return true;
        });
    }

    ~AccountTest() override
    {
        setBrowserProcessStarterForTests (nullptr);
        MessageWindows::setPresenter (nullptr);
        emptyUserData();
        userData = savedHandle;
    }

    void emptyUserData()
    {
        auto tree = shared->userData;
        tree.removeAllChildren (nullptr);
        tree.removeAllProperties (nullptr);
    }

    /** Puts a signed-in user into the shared user data. */
    void signIn (int id, const juce::String& email = "me@example.com")
    {
        shared->userData.setProperty ("email", email, nullptr);
        shared->userData.setProperty ("id", id, nullptr);
        shared->userData.setProperty ("userId", id, nullptr);
    }

    /** Waits until every notice shown so far has reached the presenter. */
    static void deliverNotices()
    {
        MessageWindows::deliverPending();
        runPostedMessages();
    }

    juce::SharedResourcePointer<MySharedData> shared;
    juce::ValueTree savedHandle;
    juce::StringArray shown, launched;
};

/** A component painted into an image of its own size. */
inline juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** A press and release on the middle of a component that is on screen, delivered through its
    window as the system delivers them and stamped with the time the user pressed. */
inline void clickThroughWindow (juce::Component& part, juce::Time pressed = juce::Time::getCurrentTime())
{
    auto* window = part.getPeer();
    ASSERT_NE (window, nullptr);
    const auto where = window->getComponent().getLocalPoint (&part, part.getLocalBounds().getCentre()).toFloat();
    for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
        window->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys (buttons),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  pressed.toMilliseconds());
}

/** A PNG picture of a given size, its left half red and its right half blue. */
inline juce::File writePicture (const juce::File& file, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::blue);
    g.fillRect (w / 2, 0, w - w / 2, h);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
}   // namespace testing_helpers
