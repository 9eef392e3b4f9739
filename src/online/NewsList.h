#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ImageBox.h"

/** The account panel's "NEWS" page: the vendor's news, asked for once when the list is built and
    shown as one rounded item per entry, with a picture, a headline, a body and an optional
    action. An action opens a web page in the default browser, or has the content library
    download and install a ".zip" archive of the web service. Message thread only. */
class NewsList : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    /** One news entry. */
    class NewsItem : public ColorShiftingComponent,
                     public juce::Button::Listener
    {
    public:
        /** Keeps the entry (shared, not copied) and starts loading its picture. */
        explicit NewsItem (juce::ValueTree entry);
        ~NewsItem() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        /** Runs the entry's action. */
        void buttonClicked (juce::Button*) override;

        juce::ValueTree entry;
        ImageBox imageBox;
        juce::TextButton actionButton;
        juce::SharedResourcePointer<MySharedData> sharedData;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
    };

    /** Queues the news request on the list's own client; the list starts empty. */
    NewsList();
    ~NewsList() override;

    void paint (juce::Graphics&) override;
    /** Lays the items out and grows the list to hold them; it never shrinks. */
    void resized() override;
    /** Rebuilds the items from the stored news answer. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The path of the news request. */
    static constexpr const char* newsPath = "marketing/get_news/";

    API_Adaptor client;
    juce::OwnedArray<NewsItem> items;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};
