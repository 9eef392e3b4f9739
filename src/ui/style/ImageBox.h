#pragma once

#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include "framework/MySharedData.h"

/** Shows one picture: a local image file, or an image of the web service that the box
    downloads once into the download folder and from then on reads from there. Over the
    picture it paints an optional outline, an optional vignette and the shine. It takes no
    clicks. Message thread only; downloads run on the box's own web client. */
class ImageBox : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    /** Shows the image at a web address (cached, else downloaded) or an absolute local path
        ("/..." or "~/..."); an empty text clears the picture; any other text changes nothing. */
    void setImageURL (const juce::String& url);
    /** Shows an image file. */
    void setImageFile (const juce::File& file);

    /** Takes finished image downloads of the box's client. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** How the picture is placed. */
    enum DrawMode
    {
        cover = 0,
        tiles = 1,
        stretch = 3
    };

    API_Adaptor client;
    juce::Image image { juce::Image::ARGB, 400, 80, true };
    /** image scaled so its shorter side fills the box's shorter side; invalid with nothing to show. */
    juce::Image scaledImage;
    juce::String imageURL;
    bool showOutline = false;
    bool showVignette = false;
    int drawMode = tiles;

private:
    static juce::Image loadImage (const juce::File& file);

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
