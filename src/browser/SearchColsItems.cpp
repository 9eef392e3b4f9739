// The least forms of the columns' rows and tiles: each draws its result's name.
#include "browser/BrowserHelpers.h"
#include "browser/PackItem.h"
#include "browser/PresetItem.h"
#include "online/API_Adaptor.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

// Draws the rows and tiles of the search columns and asks the web service for the contents of one
// pack. Each item keeps the node it was made for and reads it again at every paint, so a name the
// search completes later shows at the next repaint. viewPackItems rewrites the client's shared
// query before it queues its request; the answer does not come back to the tile but reaches the
// pane, which merges it into the result tree.
SearchCols::PresetColumn::PresetItem::PresetItem (juce::ValueTree n) : node (n) {}

void SearchCols::PresetColumn::PresetItem::refreshUI() { repaint(); }

void SearchCols::PresetColumn::PresetItem::paint (juce::Graphics& g)
{
    refreshColors();
    const juce::ScopedLock sl (_searchLock);   // the search may be completing the node
    const auto base = findColour (StyleSheet::widgetColourId);
    g.fillAll (selected ? base.withMultipliedBrightness (2.0f) : base);
    g.setColour (findColour (StyleSheet::textColourId));
    // An entry without a title, or with an empty one, is drawn under its name, so no row with
    // either is blank.
    const auto title = node["title"].toString();
    g.drawText (title.isNotEmpty() ? title : node["name"].toString(), getLocalBounds().reduced (6, 0),
                juce::Justification::centredLeft, true);
}

SearchCols::PackColumn::PackItem::PackItem (juce::ValueTree n, API_Adaptor* c) : node (n), client (c) {}

void SearchCols::PackColumn::PackItem::refreshUI() { repaint(); }

void SearchCols::PackColumn::PackItem::paint (juce::Graphics& g)
{
    refreshColors();
    const juce::ScopedLock sl (_searchLock);   // the search may be completing the node
    g.fillAll (findColour (StyleSheet::backgroundColourId).withMultipliedBrightness (selected ? 1.4f : 1.0f));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawFittedText (node["name"].toString(), getLocalBounds().reduced (6), juce::Justification::centred, 2);
    if (selected)
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x54));
        // Inset by 1 px a side: a 100 x 60 tile gets a 98 x 58 frame. jmax stops the size going
        // negative while a tile is narrower or lower than 2 px.
        g.drawRect (juce::Rectangle<int> (1, 1, juce::jmax (getWidth() - 2, 0), juce::jmax (getHeight() - 2, 0)), 2);
    }
    paintBorder (g, this);
}

void SearchCols::PackColumn::PackItem::viewPackItems()
{
    if (client == nullptr)
        return;

    const int id = node.getProperty ("id", 0);
    const auto email = userData["email"].toString();
    // The "producer" property alone decides that this is a clip pack. A preset pack needs an id to
    // be asked for, while a clip pack without one is sent as id 0. The "All" node is filed with id
    // -1, so it passes as a preset pack.
    const bool clips = node.hasProperty ("producer");
    if (! clips && ! node.hasProperty ("id"))
        return;

    // The request goes to the back of the client's queue; the worker is not cut short for it,
    // since stopping a thread inside its connection could kill it.
    auto& query = client->currentSearch;
    // Every pane reads this query, so the kind set here also decides the mode button's title at
    // the next refreshUI and what the next refreshSearch looks for.
    query.packId = id;
    query.page = 0;
    query.numPages = 1;
    query.searchType = clips ? SearchParameters::audioClips : SearchParameters::productPresets;
    query.searchText = {};

    juce::URL request;
    if (clips)
    {
        request = API_Adaptor::endpoint ("audioclip/search_audio/")
                      .withParameter ("pack", juce::String (id))
                      .withParameter ("search", {})
                      .withParameter ("searchPlatform", "Varnock")
                      .withParameter ("page", "1");
        // withParameter returns a new URL, hence the assignment. The two endpoints name the
        // address differently: "email" here, "user_email" for presets.
        if (email.isNotEmpty())
            request = request.withParameter ("email", email);
    }
    else
    {
        request = API_Adaptor::endpoint ("presets/get_presets/")
                      .withParameter ("pack_id", juce::String (id))
                      .withParameter ("search", {})
                      .withParameter ("searchPlatform", "Varnock")
                      .withParameter ("page", "1");
        if (email.isNotEmpty())
            request = request.withParameter ("user_email", email);
    }
    client->addRequest (request, API_Adaptor::post, {});
}
