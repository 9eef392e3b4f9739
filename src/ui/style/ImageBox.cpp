/*
 * Shows a picture taken from a web address or a local file, with an optional outline and vignette.
 * setImageURL uses the downloaded copy of a web picture if there is one; otherwise it starts the
 * client, whose change message later brings the file in through changeListenerCallback. After a
 * change of image, resized rebuilds the scaled copy that paint tests before it draws a picture.
 * While there is none and the client runs, paint shows a row of dots.
 */
#include "ui/style/ImageBox.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

ImageBox::ImageBox()
{
    setInterceptsMouseClicks (false, false);
    client.addChangeListener (this);
}

ImageBox::~ImageBox()
{
    client.removeChangeListener (this);
}

juce::Image ImageBox::loadImage (const juce::File& file)
{
    // Only picture files are opened: a path may come from a preset or a server answer.
    if (! image_exts.contains (file.getFileExtension(), true) || ! file.existsAsFile())
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

void ImageBox::setImageURL (const juce::String& url)
{
    // The same address again does nothing, so setting it repeatedly starts no second download.
    if (url == imageURL)
        return;
    imageURL = url;

    if (url.isEmpty())
    {
        image = {};
    }
    else if (url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://"))
    {
        // Only a real web address: juce's guess would take a bare "picture.png" for a host name.
        const auto cached = getLocalFileForDownload (juce::URL (url));
        if (cached != juce::File() && cached.existsAsFile())
        {
            image = loadImage (cached);
        }
        else
        {
            // Asks a transfer already running to stop; the call only raises a flag and does not
            // wait.
            client.signalThreadShouldExit();
            client.download (juce::URL (url));
            image = {};
        }
    }
    else if (url.startsWithChar ('/') || url.startsWithChar ('~'))
    {
        image = loadImage (juce::File (url));
    }

    resized();
    repaint();
}

void ImageBox::setImageFile (const juce::File& file)
{
    image = juce::ImageFileFormat::loadFrom (file);
    resized();
    repaint();
}

void ImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
    {
        if (client.responses.size() >= 10)
            client.removeOldResponses();

        const auto answers = client.responses;   // copied under the store's lock
        // Looping over the copy lets removeResponse change the client's own list meanwhile.
        for (const auto& answer : answers)
        {
            if (! answer.isDownload())
                continue;
            const auto file = answer.url.getLocalFile();
            if (! image_exts.contains (file.getFileExtension(), true))
                continue;
            // A failed download left the old file, or none: it is not shown, and it is taken
            // out so that the next address can try again.
            if (answer.text.isNotEmpty())
                image = juce::ImageFileFormat::loadFrom (file);
            client.removeResponse (answer);
        }
    }

    resized();
    repaint();
}

void ImageBox::resized()
{
    const int w = getWidth(), h = getHeight();
    if (image.isValid() && w > 0 && h > 0)
    {
        // The shorter sides are matched: a 400 x 200 picture in a 300 x 100 box gets 100 / 200 =
        // 0.5 and becomes 200 x 100. Only tiles draws this copy; cover and stretch scale the full
        // picture themselves, but also need the copy to be valid.
        const float s = (float) juce::jmin (w, h) / (float) juce::jmin (image.getWidth(), image.getHeight());
        scaledImage = image.rescaled ((int) ((float) image.getWidth() * s), (int) ((float) image.getHeight() * s),
                                      juce::Graphics::mediumResamplingQuality);
    }
    else
    {
        scaledImage = {};
    }
}

void ImageBox::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    const float fw = (float) w, fh = (float) h;

    g.fillAll (findColour (StyleSheet::widgetColourId));

    if (scaledImage.isValid())
    {
        const float iw = (float) image.getWidth(), ih = (float) image.getHeight();
        switch (drawMode)
        {
            case tiles:
                g.setFillType (juce::FillType (scaledImage, juce::AffineTransform()));
                g.fillRect (getLocalBounds());
                break;
            case cover:
                if (iw < 1.0f || ih < 1.0f)
                {
                    g.drawImageAt (image, 0, 0);
                }
                else
                {
                    // The larger factor leaves no bare strip: 400 x 200 in 100 x 100 gives max
                    // (0.25, 0.5) = 0.5, so the picture is 200 x 100 and starts at x = -50, cut
                    // equally on both sides.
                    const float scale = juce::jmax (fw / iw, fh / ih);
                    g.drawImageTransformed (image, juce::AffineTransform::scale (scale).translated ((fw - iw * scale) / 2.0f,
                                                                                                    (fh - ih * scale) / 2.0f));
                }
                break;
            case stretch:
                if (iw < 1.0f || ih < 1.0f)
                    g.drawImageAt (image, 0, 0);
                else
                    g.drawImageTransformed (image, juce::AffineTransform::scale (fw / iw, fh / ih));
                break;
            default:
                break;
        }
    }
    else if (client.isThreadRunning())
    {
        // The step is 0, 1 or 2 over each second, giving two to four dots and a brightness factor
        // from 0.7 to about 0.83.
        const int k = (int) (juce::Time::currentTimeMillis() % 1000) / 334;
        g.setColour (findColour (StyleSheet::textColourId).withMultipliedBrightness (0.7f + 0.2f * (float) k / 3.0f));
        g.setFont (juce::Font (20.0f));
        g.drawText (".." + juce::String::repeatedString (".", k), 0, 0, w, (2 * h) / 3, juce::Justification::centred, true);
    }

    if (showOutline)
        paintBorder (g, this);

    if (showVignette)
    {
        const auto t = findColour (StyleSheet::textColourId).withRotatedHue (0.5f).withBrightness (0.1f);
        // The cast picks the overload that counts alpha to 255, so the centre is about a quarter
        // opaque; the float 1.0 means fully opaque, which holds from the second point's distance
        // outwards.
        g.setGradientFill (juce::ColourGradient (t.withAlpha ((juce::uint8) 0x40), (float) (w / 2), (float) (h / 2), t.withAlpha (1.0f),
                                                 (float) (7 * w / 8), (float) (7 * h / 8), true));
        g.fillAll();
    }

    paintShine (g, this);
}
