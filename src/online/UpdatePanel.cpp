/*
 * Lists the versions the service reports beside the installed ones, with painting as the place
 * where rows come into being. The timer repaints the panel every 66 ms and, while there are no
 * rows, repeats the request; the change callback only stores the answer in versions. The paint
 * method then reads that tree, makes a link and a button for each new row and sets the button's
 * state from userTree and the update folder. Row i, productLinks[i] and actionButtons[i] belong
 * together, and a click relies on that.
 */
#include "online/UpdatePanel.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "online/ProductPages.h"
#include "online/ProperName.h"
#include "platform/BrowserLauncher.h"

namespace
{
/** A product's link: its page opens through the shell-free launcher, not juce's own. */
class ProductLink : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;
    void clicked() override { openInDefaultBrowser (getURL()); }
};
}   // namespace

UpdatePanel::UpdatePanel (juce::ValueTree data)
{
    removeOldInstallers (updateDir, juce::Time::getCurrentTime());
    userTree = data;
    client.addChangeListener (this);
    askForVersions();
    setBounds (getX(), getY(), 500, 550);
    startTimer (tickMs);
}

UpdatePanel::~UpdatePanel()
{
    stopTimer();
    client.removeChangeListener (this);
    for (auto* button : actionButtons)
        button->removeListener (this);
}

int UpdatePanel::removeOldInstallers (const juce::File& folder, juce::Time now)
{
    if (! folder.isDirectory() || folder.isSymbolicLink())
        return 0;

    int deleted = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.pkg;*.exe", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        // A link inside the folder may point anywhere: neither it nor its target is ours to delete.
        if (file.isSymbolicLink() || ! file.isAChildOf (folder) || ! file.getLinkedTarget().isAChildOf (folder))
            continue;
        // An age of exactly 259200000 ms is 3.0 days and the file is kept; a modification time in
        // the future gives a negative age and keeps it too.
        const double days = (double) (now - file.getLastModificationTime()).inMilliseconds() * 0.001 / 86400.0;
        if (days > 3.0 && file.deleteFile())
            ++deleted;
    }
    return deleted;
}

float UpdatePanel::getInstalledVersion (juce::String product)
{
    // The user data names its children by identifier, so "My Synth 2" is looked up as "MySynth2".
    // The first matching child counts.
    const auto key = asIdentifier (product);
    for (const auto& child : userTree)
        if (child.getType().toString() == key)
            return (float) (double) child.getProperty ("version", 0.0);
    return 0.0f;
}

juce::File UpdatePanel::getUpdateFileForURL (juce::URL address)
{
    // The name is taken before the escapes are decoded, so an escaped separator or dot-dot
    // stays inside the one name and is refused below.
    const auto path = cleanFilePath (address.getSubPath());
    const auto name = cleanFilePath (juce::URL::removeEscapeChars (path.fromLastOccurrenceOf ("/", false, false)));

    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\")
        || juce::File::createLegalFileName (name) != name)
        return {};

    // A second check on the result: getChildFile resolves relative parts and absolute paths, so
    // the parent has to be the update folder itself.
    const auto file = updateDir.getChildFile (name);
    if (file.getParentDirectory() != updateDir)
        return {};

    // Only a real folder is cleared away; a link is never followed.
    if (file.isDirectory() && ! file.isSymbolicLink())
        file.deleteRecursively (false);
    return file;
}

juce::URL UpdatePanel::getProductPage (const juce::String& product)
{
    return juce::URL (productsPageAddress + asIdentifier (product));
}

void UpdatePanel::askForVersions()
{
    lastRequestTime = juce::Time::getMillisecondCounter();
    client.getAllCurrentVersions();
}

// The unsigned difference stays right when the millisecond counter wraps: from 4294967000 to 1704
// it is 2000, which is enough for a new request. A client thread that is still running holds the
// next request back.
void UpdatePanel::timerCallback()
{
    // After a failure the client is idle at once; asking again at every tick would hammer the
    // service fifteen times a second.
    if (! hasRows() && ! client.isThreadRunning() && juce::Time::getMillisecondCounter() - lastRequestTime >= retryMs)
        askForVersions();
    repaint();
}

void UpdatePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return;
    // An invalid tree leaves the last good list in place. No repaint is asked for here, since the
    // next timer tick does it.
    const auto tree = client.getLastTree();
    if (tree.isValid())
        versions = tree;
}

void UpdatePanel::buttonClicked (juce::Button* button)
{
    const int i = actionButtons.indexOf (dynamic_cast<juce::TextButton*> (button));
    if (i < 0 || productLinks[i] == nullptr)
        return;
    openInDefaultBrowser (productLinks[i]->getURL());
    // The window deletes itself and the panel when the panel hides: nothing of it is used after.
    setVisible (false);
}

void UpdatePanel::updateActionButton (juce::TextButton& button, const juce::String& product, float available,
                                      const juce::File& updateFile)
{
    const auto key = asIdentifier (product);
    // Presence is looked up apart from the version, because getInstalledVersion gives 0 both for a
    // missing product and for a child without a version.
    bool installed = false;
    for (const auto& child : userTree)
        installed = installed || child.getType().toString() == key;

    const bool fileThere = updateFile != juce::File() && updateFile.existsAsFile();
    if (! installed)
    {
        if (fileThere)
        {
            button.setButtonText ("Install");
            button.setColour (juce::TextButton::textColourOffId, findColour (10005));
        }
        else
        {
            button.setButtonText ("Download");
        }
        return;
    }

    // Both numbers are narrowed to float, so the same decimal read on either side compares equal.
    // When the installed version is the higher one neither branch runs, and the button keeps the
    // look it had.
    const float current = getInstalledVersion (product);
    if (available > current)
    {
        button.setButtonText ("Get Update");
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
        button.setColour (10020, juce::Colours::yellowgreen);
        button.setToggleState (true, juce::dontSendNotification);
    }
    else if (available == current)
    {
        button.setButtonText ("Up To Date");
        button.setEnabled (false);
        button.setColour (10020, juce::Colours::lightgrey);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::lightgrey);
        // Once the installed version matches, the file named by the row's address is removed at
        // once, without waiting for the three days.
        if (fileThere)
            updateFile.deleteFile();
    }
}

void UpdatePanel::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    // At a width of 500 colW is 115: the columns start at 20, 135, 250 and 365, and the row cells
    // are 113 wide, which leaves a gap of 2.
    const float colW = (float) (w - 40) * 0.25f;
    const int cell = (int) colW;

    if (! hasRows())
    {
        // A remainder of 620 gives 1 + 620 / 250 = 3 dots; the count runs from 1 to 4 and moves on
        // each quarter second as the timer repaints.
        const int dots = 1 + (int) ((juce::Time::getMillisecondCounter() % 1000) / 250);
        const auto ends = juce::String::repeatedString (".", dots);
        g.setColour (findColour (10006));
        g.setFont (juce::Font (15.0f));
        g.drawText (ends + " Checking Online " + ends, 0, 0, w, h, juce::Justification::centred, true);
    }

    g.setColour (findColour (10006));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    const char* const headers[] = { "Software", "Installed", "Available" };
    for (int c = 0; c < 3; ++c)
        g.drawText (headers[c], (int) (20.0f + (float) c * colW), 10, cell, 20, juce::Justification::centred, true);

    if (! versions.isValid())
        return;

    float y = 34.0f;
    for (int i = 0; i < versions.getNumChildren(); ++i, y += 22.0f)
    {
        const auto row = versions.getChild (i);
        const auto product = row["product"].toString();
        const auto fill = findColour (10000).withAlpha ((juce::uint8) 0xE6).withRotatedHue (0.02f * (float) i);
        g.setColour (fill);
        g.fillRect (juce::Rectangle<float> (20.0f, y, colW - 2.0f, 20.0f));

        // Rows are visited in order, so the index equals the array size only for a row that has no
        // link yet; later paints reuse the one made here.
        if (i == productLinks.size())
        {
            auto* link = productLinks.add (new ProductLink (product, getProductPage (product)));
            link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            addAndMakeVisible (link);
            link->setBounds (20, (int) y, (int) (colW - 2.0f), 20);
        }

        g.setColour (fill);
        g.fillRect (juce::Rectangle<float> (20.0f + colW, y, colW - 2.0f, 20.0f));
        g.fillRect (juce::Rectangle<float> (20.0f + 2.0f * colW, y, colW - 2.0f, 20.0f));

        const auto availableText = row["version"].toString();
        auto chars = availableText.getCharPointer();
        const float available = (float) juce::CharacterFunctions::readDoubleValue (chars);

        g.setColour (findColour (10006));
        g.setFont (juce::Font (15.0f));
        g.drawText (juce::String (getInstalledVersion (product), 2), (int) (20.0f + colW), (int) y, (int) (colW - 2.0f), 20,
                    juce::Justification::centred, true);
        g.drawText (juce::String (available, 2), (int) (20.0f + 2.0f * colW), (int) y, (int) (colW - 2.0f), 20,
                    juce::Justification::centred, true);

        // Looked up anew at each paint, so for a product that is not installed the button turns to
        // "Install" soon after the file appears in the update folder.
        const auto updateFile = getUpdateFileForURL (juce::URL (row["download"].toString()));

        if (i == actionButtons.size())
        {
            auto* button = actionButtons.add (new juce::TextButton ("Download", "Download"));
            button->setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
            button->setToggleState (true, juce::dontSendNotification);
            addAndMakeVisible (button);
            button->setConnectedEdges (juce::Button::ConnectedOnLeft);
            button->addListener (this);
        }
        auto* button = actionButtons[i];
        updateActionButton (*button, product, available, updateFile);
        button->setBounds ((int) (20.0f + 3.0f * colW), (int) y, (int) (colW - 2.0f), 20);
    }

    // After the loop y is 34 plus 22 per row: 22 rows give 518, and 518 + 45 = 563 exceeds the
    // initial height of 550, so the panel grows to 563. The next paint finds it high enough and
    // leaves it alone; fewer rows do not shrink it.
    if (y + 45.0f > (float) h)
        setBounds (getX(), getY(), w, (int) (y + 45.0f));
}
