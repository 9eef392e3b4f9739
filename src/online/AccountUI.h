#pragma once

#include "framework/MySharedData.h"
#include "online/LoginLayout.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The "My Account" panel, 640 x 422 whatever its parent asks. While nobody is signed in it shows
    the sign-in form; once somebody is, a column of three tabs beside a scrolling view of the
    chosen page: the news, the user's profile and the latest presets. Each page talks to the web
    service through its own client; the panel sends nothing.

    Its owner (the settings window) deletes it, and it deletes its pages, last first. It is not
    on the shut-down list, so nothing can delete it a second time. Message thread only. */
class AccountUI : public ColorShiftingComponent,
                  public juce::ChangeListener
{
public:
    /** The tab column: "NEWS", "MY ACCOUNT", "LATEST PRESETS". */
    class SectionSelector : public juce::Component,
                            public juce::ChangeBroadcaster
    {
    public:
        ~SectionSelector() override;

        /** Selects the tab under the press (stored unchecked) and announces it. */
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** The chosen tab; the panel reads it directly. */
        int index = 0;
    };

    /** The panel for the plug-in whose editor opened it (not owned; may be null). */
    explicit AccountUI (InternalPlugin* plugin);
    ~AccountUI() override;

    void paint (juce::Graphics&) override;
    /** Keeps the fixed size and shows the form or the chosen page by who is signed in. */
    void resized() override;
    /** Any of the selector, the form or the profile page: lays the panel out again. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int panelWidth = 640, panelHeight = 422;

    juce::OwnedArray<juce::Component> pages;
    juce::Viewport pageView;
    SectionSelector selector;
    LoginLayout loginForm;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* plugin = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};
