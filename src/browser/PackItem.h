#pragma once

#include "browser/SearchCols.h"

class API_Adaptor;

/** One tile of the pack column: the pack's artwork, name and preset count, a button that lists
    its contents and one that downloads the whole pack through the library's pack downloader (or
    cancels that download). While the pack downloads the tile shows "downloading" with a progress
    bar, polled every 100 ms. A curator may drop a png or jpeg on it to upload it as the pack's
    artwork. The column writes `node` and `selected`. Message thread only; nothing here waits for
    a thread to end. */
class SearchCols::PackColumn::PackItem : public ColorShiftingComponent,
                                         public juce::FileDragAndDropTarget,
                                         private juce::Timer
{
public:
    PackItem (juce::ValueTree node, API_Adaptor* client);
    ~PackItem() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Brings the buttons' state and places, and the artwork's download, up to date. */
    void refreshUI();
    /** Asks the web service for the first page of the pack's contents: clips for a pack with a
        "producer", else presets for a pack with an "id"; nothing for another. */
    void viewPackItems();
    /** The download button's action: cancels this pack's download, or starts it (stopping
        another pack's first). */
    void toggleDownload();
    /** Whether the library's pack downloader is fetching this pack. */
    bool isDownloading() const;
    /** The artwork's address: "image_link", else "artwork_link". */
    juce::String artworkAddress() const;
    /** The count shown at the tile's top left: "preset_count", else the number of listed
        presets, then " presets"; empty for the pseudo-packs "All" and "User". */
    juce::String countText() const;
    /** The progress bar's filled width on a tile `width` wide at `progress` (0 to below 1). */
    static float progressBarWidth (float progress, int width);

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree node;
    /** The artwork file once found on disk; never looked for again after. */
    juce::String artworkPath;
    juce::Image artwork { juce::Image::ARGB, 200, 200, true };
    juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageFitted };
    juce::DrawableButton downloadButton { "download", juce::DrawableButton::ImageFitted };
    /** The library's own client: the answers of the tile's requests reach the library. */
    API_Adaptor* libraryClient = nullptr;
    bool selected = false;

private:
    void timerCallback() override;
    /** Hands the artwork's address to the client while its file is not on disk. */
    void fetchArtworkIfMissing (const juce::String& address);

    /** A pack to start once another pack's download has ended (it was only signalled). */
    juce::ValueTree pendingStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
};
