/*
 * Shows a user's profile picture and lets the signed-in user replace it. Setting a new id greys
 * the picture and asks for the profile; the client's change message leads to takeProfile, which
 * shows a local copy if there is one and starts a download, and a further change message loads the
 * downloaded file. A click takes the other path: choose a file, crop and scale it, store it as
 * JPEG, post it and report the outcome in a message window. Both paths end in the picture member,
 * which paint draws.
 */
#include "online/UserImageBox.h"
#include "online/StoredAnswers.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "online/JsonToJuceReader.h"
#include "online/WebForm.h"
#include "ui/style/MessageWindows.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
constexpr int pictureUploadTimeoutMs = 10000;
const char* const profilePath = "registration/get_user_info/";

/** A downloaded picture; only picture files are opened, whatever the address said. */
juce::Image loadDownloadedPicture (const juce::File& file)
{
    if (! image_exts.contains (file.getFileExtension(), true) || ! file.existsAsFile())
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}
}   // namespace

UserImageBox::UserImageBox (int)
    : localFile (settingsDir.getChildFile ("Profile Image.jpeg"))
{
    client.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setUserId (sharedData->getUserId());
    // The tree is held in a member because a listener belongs to that ValueTree object, not to the
    // data behind it; the destructor has to remove it from the same object.
    sharedTree = sharedData->userData;
    sharedTree.addListener (this);
}

UserImageBox::~UserImageBox()
{
    sharedTree.removeListener (this);
    client.removeChangeListener (this);
    chooser.reset();
}

void UserImageBox::setUserId (int id)
{
    if (id == userId)
        return;
    userId = id;
    if (! picture.isValid())
        picture = juce::Image (juce::Image::RGB, 200, 200, true);
    // Wipes the former user's picture, so that it is not shown under the new id while the profile
    // is on its way.
    picture.clear (picture.getBounds(), juce::Colours::darkgrey);
    client.getUserInfo (id, false);
    repaint();
}

void UserImageBox::loadLocalImage()
{
    if (localFile.existsAsFile())
        picture = juce::ImageFileFormat::loadFrom (localFile);
}

void UserImageBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::darkgrey);
    g.setColour (findColour (10006));

    if (userId == -1)
    {
        if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        {
            const int side = w / 2;
            style->userIcon.drawWithin (g, juce::Rectangle<int> (side, side).withCentre ({ w / 2, h / 2 }).toFloat(),
                                        juce::RectanglePlacement::centred, 1.0f);
        }
    }
    else if (picture.getWidth() >= 1 && picture.getHeight() >= 1)
    {
        // A 200 by 200 picture in a box of 120 by 90 takes the smaller of 0.6 and 0.45, so it is
        // drawn 90 by 90 at x = 15. The size test above keeps an invalid image out of these
        // divisions.
        const float scale = juce::jmin ((float) w / (float) picture.getWidth(), (float) h / (float) picture.getHeight());
        const float pw = (float) picture.getWidth() * scale, ph = (float) picture.getHeight() * scale;
        g.drawImage (picture, juce::Rectangle<float> (((float) w - pw) * 0.5f, ((float) h - ph) * 0.5f, pw, ph));
    }

    paintBorder (g, this);
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    // Only the signed-in user's own box changes a picture.
    if (userId != (int) sharedData->userData.getProperty ("userId", 0))
        return;

    // The launch call returns at once, so the chooser lives in a member until the user has
    // decided; the weak reference covers a box deleted in the meantime.
    chooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png");
    juce::WeakReference<UserImageBox> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [self] (const juce::FileChooser& fc) {
                              if (auto* box = self.get())
                                  box->uploadImageFile (fc.getResult());
                          });
}

// A cancelled chooser hands over the empty file, and a chosen folder fails the decoder or
// existsAsFile test: both end without a message.
void UserImageBox::uploadImageFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto extension = chosen.getFileExtension().toLowerCase();
    std::unique_ptr<juce::ImageFileFormat> decoder;
    if (extension == ".png")
        decoder = std::make_unique<juce::PNGImageFormat>();
    else if (extension == ".jpg" || extension == ".jpeg")
        decoder = std::make_unique<juce::JPEGImageFormat>();
    else if (extension == ".gif")
        decoder = std::make_unique<juce::GIFImageFormat>();
    if (decoder == nullptr || ! chosen.existsAsFile())
        return;

    juce::FileInputStream in (chosen);
    auto image = in.openedOk() ? decoder->decodeImage (in) : juce::Image();
    if (! image.isValid())
        return;

    // Cuts the largest centred square: 640 by 480 gives a side of 480, starting 80 from the left
    // and 0 from the top.
    const int side = juce::jmin (image.getWidth(), image.getHeight());
    image = image.getClippedImage ({ (image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side });
    picture = image.rescaled (uploadedSide, uploadedSide, juce::Graphics::mediumResamplingQuality);
    repaint();

    // Written beside and moved into place, so a failed write keeps the previous picture.
    localFile.getParentDirectory().createDirectory();
    {
        juce::TemporaryFile temp (localFile);
        {
            // The inner scope ends the stream, and so flushes and closes the file, before it is
            // moved into place.
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (out.openedOk())
                juce::JPEGImageFormat().writeImageToStream (picture, out);
        }
        temp.overwriteTargetFileWithTemporary();
    }

    const auto url = API_Adaptor::endpoint ("registration/upload_profile_image/")
                         .withParameter ("user_email", userData.getProperty ("email", "none").toString())
                         .withFileToUpload ("profile_image", localFile, "image/jpeg");
    // The call returns the answer itself, so the message thread waits for it. Without a root
    // address nothing is posted, and the empty text counts as a connection error.
    const auto text = API_Adaptor::getRootAddress().isEmpty() ? juce::String() : webform::postAtOnce (url, pictureUploadTimeoutMs);

    juce::ValueTree answer ("response");
    const bool parsed = text.trim().isNotEmpty() && JsonToJuceReader().ReadJsonSynchronous (text, answer);
    if (! parsed)
    {
        displayMessageWindow ("connection error");
        API_Adaptor::sendEmail ("ERROR", "connection error trying to upload preset");
    }
    else if (answer.hasProperty ("errorMessage"))
    {
        const auto message = answer["errorMessage"].toString();
        displayMessageWindow (message);
        API_Adaptor::sendEmail ("ERROR", "connection error " + message);
    }
    else
    {
        displayMessageWindow ("Profile Updated");
    }
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return repaint();

    // Working on a copy, the loop can remove responses from the client without shifting the
    // entries it still has to read.
    const auto answers = copyStoredAnswers (client);
    for (int i = answers.size(); --i >= 0;)
    {
        const auto& answer = answers.getReference (i);
        if (answer.isAnswerTo (profilePath))
        {
            takeProfile (answer);
        }
        else if (answer.isDownload())
        {
            const juce::File file (answer.text);
            if (answer.text.isEmpty())
            {
                // A failed download leaves no file behind: the next profile fetches it again.
                client.removeResponse (answer);
            }
            else if (image_exts.contains (file.getFileExtension(), true))
            {
                // Gives an invalid image when the file is missing, and paint then leaves just the
                // grey background inside the border.
                picture = loadDownloadedPicture (file);
                client.removeResponse (answer);
            }
        }
    }
    repaint();
}

void UserImageBox::takeProfile (const API_Adaptor::Response& answer)
{
    // Taken once: a stored profile would otherwise ask again for a picture whose download
    // failed, at every change message until the store drops it.
    client.removeResponse (answer);

    const auto address = answer.tree["profile_image"].toString();
    if (! juce::URL::isProbablyAWebsiteURL (address))
        return;

    const juce::URL url (address);
    const auto local = getLocalFileForDownload (url);
    // The copy on disk is shown at once, and the download below still runs, so a newer picture
    // replaces it when it arrives.
    if (local.existsAsFile())
        picture = loadDownloadedPicture (local);
    client.download (url);
}
