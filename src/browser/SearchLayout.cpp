// The search pane: construction, layout, the search text, starting a search and the mode button.
#include "browser/SearchLayout.h"
#include "browser/BrowserHelpers.h"
#include "framework/InternalPlugin.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"
#include "ui/style/StyleSheet.h"

// Runs a plug-in's search pane, from the text typed to the two searches it starts. The box writes
// its text into the library client's stored query, and refreshSearch then swaps in an empty result
// tree, starts the local search on its thread and sends the same query online. Both fill that one
// tree, which the columns and the table show. The constructor must therefore set the query's
// product and kind before its first refreshSearch, and a running local search must end before the
// tree or the pane's members go.
SearchLayout::SearchLayout (InternalPlugin* p) : columns (p)
{
    setName ("search layout");
    plugin = p;
    if (sharedData->library != nullptr)
        libraryClient = &sharedData->library->api;

    setColour (StyleSheet::shadowColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (columns);
    columns.setResults (results);
    // Listeners belong to this ValueTree object, not to the data it points at, so the columns stay
    // attached when refreshSearch assigns a new tree.
    results.addListener (&columns);

    if (libraryClient != nullptr && plugin != nullptr)
        libraryClient->currentSearch.productName = plugin->getName();

    addAndMakeVisible (searchBox);
    searchBox.addListener (this);

    addAndMakeVisible (resultTable);
    resultTable.setColumnNames ({ "name", "user_name" });

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (false);

    addChildComponent (modeButton);
    modeButton.setButtonText ("Presets");
    modeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    modeButton.addListener (this);
    modeButton.setTooltip ("Search Audio or Presets");
    modeButton.setToggleState (false, juce::dontSendNotification);
    modeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkblue);
    modeButton.setColour (StyleSheet::outlineColourId, juce::Colours::blue.withAlpha ((juce::uint8) 0x33));

    if (libraryClient != nullptr)
        libraryClient->addChangeListener (this);
    resultTable.addChangeListener (this);

    offersAudio = plugin != nullptr && plugin->isSamplePlayer;
    refreshUI();

    // The query is shared and may still hold the kind another pane left, so each new pane sets its
    // own before searching.
    if (libraryClient != nullptr)
        libraryClient->currentSearch.searchType = SearchParameters::productPresets;

    if (plugin != nullptr && plugin->getName() == LibraryManager::samplePlayerProduct)
    {
        offersAudio = true;
        refreshUI();
        if (libraryClient != nullptr)
            libraryClient->currentSearch.searchType = SearchParameters::audioClips;
        modeButton.setButtonText ("Audio");
        modeButton.setVisible (false);
    }

    refreshSearch();
    refreshUI();
}

SearchLayout::~SearchLayout()
{
    if (libraryClient != nullptr)
        libraryClient->removeChangeListener (this);
    resultTable.removeChangeListener (this);
    // The search thread uses this pane's members, and entries is declared after searchThread, so
    // it would be destroyed first. The wait has no timeout.
    endLocalSearch();
    results.removeListener (&columns);
}

void SearchLayout::paint (juce::Graphics& g) { g.fillAll (findColour (StyleSheet::shadowColourId)); }

void SearchLayout::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w > 2 * h)
    {
        // With w = 808 the quarter is 200: the box runs from 79 (34 + 45, the button's right edge)
        // to 196, and the table from 208 to 804, leaving 4 px at the right.
        const auto quarter = (float) (w - 8) * 0.25f;
        modeButton.setVisible (offersAudio);
        modeButton.setBounds (34, 4, 45, 20);
        searchBox.setBounds (modeButton.getRight(), 4, (int) (quarter - 79.0f - 4.0f), 20);
        resultTable.setBounds ((int) (quarter + 8.0f), 4, (int) ((float) (w - 8) * 0.75f - 4.0f), h - 8);
    }
    else
    {
        searchBox.setBounds (w / 4, 0, w / 2, 20);
        modeButton.setBounds (searchBox.getRight() + 4, 0, 40, 20);
        resultTable.setBounds (0, 24, w, h - 24);
        columns.setBounds (0, 24, w, h - 24);
        resultTable.setVisible (false);
    }
}

void SearchLayout::labelTextChanged (juce::Label*)
{
    // The query's text lives in the client, so without one typing starts no search, not even a
    // local one.
    if (libraryClient == nullptr)
        return;
    auto& query = libraryClient->currentSearch;
    const auto text = searchBox.getText();
    if (text.equalsIgnoreCase (searchBox.placeholder))
    {
        // The box showing its placeholder while the query has no text changes nothing, so the
        // results on show are kept.
        if (query.searchText.isEmpty())
            return;
        query.searchText = {};
        refreshSearch();
        return;
    }
    query.searchText = text;
    query.page = 1;
    // Drops the pack that a tile's viewPackItems may have stored, so new text is not tied to it.
    query.packId = -1;
    query.packName = {};
    refreshSearch();
}

void SearchLayout::buttonClicked (juce::Button* button)
{
    if (button == &modeButton)
        refreshSearch();
}

void SearchLayout::refreshSearch (bool)
{
    // The running search ends first, so nothing of it lands in the tree that replaces its own.
    endLocalSearch();
    {
        const juce::ScopedLock sl (_searchLock);
        // The old tree may hold thousands of entries: the search thread lets it go, not this one.
        searchThread.retired.add (results);
        // Reaches the columns as valueTreeRedirected. The retired list still holds the old tree,
        // so this assignment frees nothing.
        results = juce::ValueTree ("Results");
        // The index must go along with its tree: fileInto looks entries up in it, and it has to
        // start empty for the new lists. Runs cut short leave both in the retired lists until one
        // finishes.
        searchThread.retiredIndexes.push_back (std::exchange (entries, {}));
    }
    resultTable.setDataTree (results);
    // Takes results as the thread's target, so it has to follow the swap.
    searchLocal();
    if (libraryClient != nullptr)
        libraryClient->refreshSearch (libraryClient->currentSearch, true);
    refreshUI();
}

void SearchLayout::refreshUI()
{
    // Without a client the kind counts as presets. Any kind other than the two preset ones is
    // titled "Audio".
    const int kind = libraryClient != nullptr ? libraryClient->currentSearch.searchType : SearchParameters::productPresets;
    const bool presets = kind == SearchParameters::productPresets || kind == SearchParameters::productPresetPacks;
    const juce::String text (presets ? "Presets" : "Audio");
    if (modeButton.getButtonText() != text)
    {
        modeButton.setButtonText (text);
        modeButton.repaint();
    }
    modeButton.setColour (juce::TextButton::buttonOnColourId, presets ? juce::Colours::orangered : juce::Colours::teal);
    modeButton.setVisible (offersAudio);
    resized();
}
