/*
 * Fetches the news answer over the list's own client and turns its child nodes into stacked item
 * components. The constructor sends the request; the client's change message later rebuilds the
 * items and lays them out, so nothing is listed before an answer arrives. Items read their entry's
 * texts while painting, and that is also where the action button gains its text and becomes
 * visible. A click then hands the entry's address either to the content library or to the browser.
 */
#include "online/NewsList.h"
#include "online/StoredAnswers.h"
#include "library/LibraryManager.h"
#include "platform/BrowserLauncher.h"

namespace
{
/** An archive is fetched only from the web service itself, and over the service's own scheme:
    anything else an answer names could put any archive into the content folders, and a plain
    http link beside an https service would let anyone on the way swap the archive. */
bool isServiceArchive (const juce::URL& target)
{
    // A port that an address does not spell out reads as 0, so a link naming the default port
    // fails against a root that leaves it out. An empty root address has no domain and refuses
    // every target.
    const juce::URL root (API_Adaptor::getRootAddress());
    const auto scheme = target.getScheme().toLowerCase();
    return juce::URL::isProbablyAWebsiteURL (target.toString (false)) && (scheme == "http" || scheme == "https")
           && scheme == root.getScheme().toLowerCase() && root.getDomain().isNotEmpty()
           && target.getDomain().equalsIgnoreCase (root.getDomain()) && target.getPort() == root.getPort();
}
}   // namespace

NewsList::NewsList()
{
    // Registered before the request goes out, so that its answer cannot arrive unheard.
    client.addChangeListener (this);
    client.makeAPICall (API_Adaptor::endpoint (newsPath).withParameter ("OS", "OSX"), false);
}

NewsList::~NewsList()
{
    client.removeChangeListener (this);
    while (! items.isEmpty())
        items.removeLast();
}

void NewsList::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10000));
}

void NewsList::resized()
{
    if (items.isEmpty())
        return;

    // At a width of 300 a row is 120 high: items start at 2 and 122, each 118 high, and two of
    // them need 240 + 4 = 244. The setBounds call below enters this method again, but by then the
    // height equals the bottom and the growth stops.
    const int w = getWidth();
    const double rowHeight = w / 2.5;
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (2, (int) (i * rowHeight + 2.0), w - 14, (int) (rowHeight - 2.0));

    const int bottom = items.getLast()->getBottom() + 4;
    if (getHeight() < bottom)
        setBounds (getX(), getY(), w, bottom);
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The news pointer refers into this local copy, which therefore has to outlive the loop that
    // builds the items.
    const auto answers = copyStoredAnswers (client);
    const API_Adaptor::Response* news = nullptr;
    for (const auto& answer : answers)
        if (answer.isAnswerTo (newsPath))
        {
            news = &answer;
            break;
        }
    if (news == nullptr)
        return;

    removeAllChildren();
    while (! items.isEmpty())
        items.removeLast();
    items.clear();

    for (auto entry : news->tree)
        addAndMakeVisible (items.add (new NewsItem (entry)));
    resized();
}

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e) : entry (e)
{
    addAndMakeVisible (imageBox);
    if (entry.hasProperty ("news_image"))
        imageBox.setImageURL (entry["news_image"].toString());
    addChildComponent (actionButton);
    actionButton.addListener (this);
}

NewsList::NewsItem::~NewsItem()
{
    actionButton.removeListener (this);
}

void NewsList::NewsItem::resized()
{
    const int w = getWidth(), h = getHeight();
    imageBox.setBounds (8, 8, h - 16, h - 16);
    actionButton.setBounds (w - 110, h - 30, 100, 25);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    const float fw = (float) w, fh = (float) h;
    const auto c = findColour (10001);

    g.setColour (c);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, fw - 2.0f), juce::jmax (0.0f, fh - 2.0f), 4.0f);

    g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (1.35f), 0.2f * fw, 0.2f * fh,
                                             c.withMultipliedBrightness (0.75f).withRotatedHue (fw / 15000.0f), 0.9f * fw,
                                             0.9f * fh, true));
    // The two strokes overlap: the first covers 0.75 to 2.25 from the edge and the second 0 to
    // 1.5, which makes one border 2.25 wide.
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, fw - 3.0f), juce::jmax (0.0f, fh - 3.0f), 4.0f, 1.5f);
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, fw - 1.5f), juce::jmax (0.0f, fh - 1.5f), 4.0f, 1.5f);

    g.setColour (findColour (10006));
    g.setFont (15.0f);
    g.drawText (entry["headline"].toString(), h + 8, 4, w - h - 24, h / 3 - 4, juce::Justification::centredLeft, true);
    g.setFont (12.5f);
    g.drawFittedText (entry["body"].toString(), h + 8, h / 3 + 4, w - h - 24, 2 * h / 3 - 8, juce::Justification::topLeft, 5, 0.0f);

    const auto action = entry["action"].toString();
    if (action.isNotEmpty() && actionButton.getButtonText() != action)
        actionButton.setButtonText (action);
    actionButton.setVisible (action.isNotEmpty());
}

void NewsList::NewsItem::buttonClicked (juce::Button*)
{
    const auto target = entry["action_url"].toString();
    // An archive that fails the check is dropped here and does not fall through to the browser;
    // the same happens when there is no library.
    if (target.endsWith (".zip"))
    {
        const juce::URL address (target);
        if (isServiceArchive (address) && sharedData->library != nullptr)
            sharedData->library->api.download (address);
        return;
    }
    // Only http and https addresses reach the browser, as one argument and through no shell.
    openInDefaultBrowser (juce::URL (target));
}
