/*
 * Draws one property of a result row as a table cell and turns mouse actions on it into focus,
 * preview, drag and administration. The text comes from getCellTextValue, while getNodeAssetURL
 * yields the address that decides the play icon, what is played and whether this row is the one
 * playing. The preview player is shared through sharedData, so a cell asks it for its state on
 * each paint instead of keeping a copy. Painting holds _searchLock because it reads the row and
 * may also write a found file's path into it.
 */
#include "browser/CellComponent.h"
#include "browser/BrowserHelpers.h"
#include "browser/ValueTreeTable.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "online/API_Adaptor.h"
#include "online/DownloadPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** The value of the first of `keys` that the row has; `fallback` when it has none. */
juce::var firstPresent (const juce::ValueTree& node, std::initializer_list<const char*> keys, const juce::var& fallback)
{
    // Presence counts, not content: a key that exists with an empty value still wins over the
    // later keys.
    for (auto* key : keys)
        if (node.hasProperty (key))
            return node[key];
    return fallback;
}

/** Two digits for minutes and seconds; hours unpadded and only when there are any. */
juce::String formatLength (int seconds)
{
    // Pads a single digit only: 3725 seconds give "1:02:05" and 65 give "01:05".
    const auto pad = [] (int v) {
        auto s = juce::String (v);
        return s.length() == 1 ? "0" + s : s;
    };
    const auto hours = juce::String (seconds / 3600);
    const auto ms = pad ((seconds / 60) % 60) + ":" + pad (seconds % 60);
    return hours == "0" ? ms : hours + ":" + ms;
}

/** An icon of the look copied and stretched over a square. */
juce::Path iconIn (const juce::DrawablePath& icon, juce::Rectangle<float> square)
{
    auto path = icon.getPath();
    const auto b = path.getBounds();
    // An icon without width or height cannot be mapped onto the square, since the transform would
    // have to divide by zero; it is returned as it is.
    if (! b.isEmpty())
        path.applyTransform (juce::AffineTransform::fromTargetPoints (b.getTopLeft(), square.getTopLeft(), b.getTopRight(),
                                                                      square.getTopRight(), b.getBottomLeft(), square.getBottomLeft()));
    return path;
}
}   // namespace

CellComponent::CellComponent (juce::ValueTree n, juce::String p, ValueTreeTable* t) : node (n), property (std::move (p)), table (t)
{
    setInterceptsMouseClicks (true, true);
    // Repaints on enter, exit, press and release. Moves inside the cell need mouseMove's own
    // repaint, because the play icon lights up only while the mouse is over its end of the cell.
    setRepaintsOnMouseActivity (true);
}

bool CellComponent::isIconColumn() const { return property.equalsIgnoreCase ("name") || property.equalsIgnoreCase ("title"); }

bool CellComponent::hasPlayIcon() const
{
    const auto asset = getNodeAssetURL();
    // The suffix test is case-sensitive, and an address with anything after ".fx" does not match
    // it.
    return asset.isNotEmpty() && ! asset.endsWith (".fx") && isIconColumn();
}

juce::String CellComponent::getCellTextValue() const
{
    if (! node.isValid())
        return "-";   // the row was deleted online; the table's next refresh drops the cell
    const auto is = [this] (const char* column) { return property.equalsIgnoreCase (column); };
    // The "user" column has no property of its own name; it reads "user_name" and so also takes
    // part in the creator fallbacks below.
    const juce::String key = is ("user") ? juce::String ("user_name") : property;
    const auto isKey = [&key] (const char* column) { return key.equalsIgnoreCase (column); };

    // "-" stands for "nothing found" through the steps below: several fallbacks run only while the
    // value is still "-".
    juce::var v ("-");
    // A property of the row comes first, then a child of that name, of which the first property is
    // shown.
    if (key.isNotEmpty() && node.hasProperty (key))
        v = node[key];
    else if (const auto child = node.getChildWithName (key); key.isNotEmpty() && child.isValid())
        v = child.getNumProperties() > 0 ? child[child.getPropertyName (0)] : juce::var ("-");

    if (isKey ("name") && v.toString() == "-")
        v = node["title"].toString();
    if (isKey ("preset") && v.toString() == "-")
        v = firstPresent (node, { "preset", "preset_name", "presetName" }, v);
    // Goes through int, so decimals are cut off: 127.9 counts as 127. A missing tempo, still "-",
    // converts to 0.
    if (isKey ("bpm"))
        v = juce::String ((float) (int) v);
    // A missing length converts to 0 and shows as "00:00".
    if (isKey ("length"))
        v = formatLength ((int) v);
    if ((isKey ("creator") || isKey ("user_name") || isKey ("producer") || isKey ("artist")) && v.toString().equalsIgnoreCase ("-"))
        v = firstPresent (node, { "producer", "artist", "producer_name", "username", "user_name" }, v);
    // For packs and groups the fallback list is read even when a value was found, so "pack_name"
    // overrides "pack" and "group_subdir" overrides "group".
    if (isKey ("pack"))
        v = firstPresent (node, { "pack_name", "pack_subdir" }, v);
    if (isKey ("group"))
        v = firstPresent (node, { "group_subdir", "group_name", "group" }, v);

    const auto text = v.toString();
    // Only the first letter is raised; a path is unchanged, as it begins with "/" or "~", which
    // paint relies on to recognise it.
    return text.isEmpty() ? text : text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String CellComponent::getNodeAssetURL() const
{
    // Each later source is tried only while the value so far does not look like a web address. The
    // path is therefore kept when it passes that test or when the row has no id of 1 or more; an
    // id of 42 gives the service's address ending in "audioclip/download/42". The result may be
    // empty.
    auto a = node["download_link"].toString();
    if (! juce::URL::isProbablyAWebsiteURL (a))
        a = node["preview_link"].toString();
    if (! juce::URL::isProbablyAWebsiteURL (a))
        a = node["path"].toString();
    if (! juce::URL::isProbablyAWebsiteURL (a) && node.hasProperty ("id") && (int) node["id"] >= 1)
        a = API_Adaptor::getRootAddress() + "audioclip/download/" + juce::String ((int) node["id"]);
    return a;
}

bool CellComponent::isCurrentlyPreviewing() const
{
    // Compares addresses, not cells, so every cell of the playing row answers true, as does
    // another row with the same address.
    auto* player = sharedData->getPreviewPlayer();
    return player->playing.load() && player->getPlayingItem() == getNodeAssetURL();
}

//==============================================================================
void CellComponent::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (_searchLock);   // the search may be completing the row
    const auto w = getWidth(), h = getHeight();

    auto c = findColour (StyleSheet::textColourId, false);
    // Rows with a download link get a brighter, shifted hue; the others are greyed. The steps
    // below modify this base colour or replace it.
    c = node.hasProperty ("download_link") ? c.withMultipliedBrightness (1.2f).withRotatedHue (-0.15f) : c.withMultipliedSaturation (0.5f);

    const auto link = firstPresent (node, { "path", "download_link", "preview_link" }, {}).toString();
    // The text "null" counts as no link, like an empty one.
    if (link.isEmpty() || link == "null")
        c = juce::Colours::red.withSaturation (0.3f);
    else if (! link.startsWith ("/") && ! link.startsWith ("~") && juce::URL::isProbablyAWebsiteURL (link))
    {
        // The sub-path comes from the server: it names a file only inside the downloads folder.
        const auto file = downloadFileAtSubPath (juce::URL::removeEscapeChars (juce::URL (link).getSubPath()));
        // A web result is dimmed unless its file is already in the downloads folder, in which case
        // it is brightened.
        float factor = 0.66f;
        if (node.hasProperty ("download_link") && file != juce::File() && file.existsAsFile())
        {
            // A write to the result tree, which is why the lock must be held here. From then on
            // "path" is found first when the link is read above.
            node.setProperty ("path", file.getFullPathName(), nullptr);
            factor = 1.2f;
        }
        c = c.withMultipliedBrightness (factor);
    }
    if (isMouseOver (true))
        c = c.withRotatedHue (0.125f).withMultipliedBrightness (1.25f);

    auto text = getCellTextValue();
    // A path is shortened to its folder: "/music/Kicks/one.wav" shows as "../Kicks".
    if (text.startsWith ("~") || text.startsWith ("/"))
        text = "../" + juce::File (text).getParentDirectory().getFileName();

    const auto asset = getNodeAssetURL();
    int x = 4;
    if (hasPlayIcon())
    {
        // The icon keeps 7 pixels of margin: a cell 28 high gets a 14 pixel square. At a height of
        // 14 or less the square is empty and no icon is drawn.
        const juce::Rectangle<float> square (7.0f, 7.0f, (float) (h - 14), (float) (h - 14));
        if (auto* style = StyleSheet::getDefault(); style != nullptr && ! square.isEmpty())
        {
            // The playing state is tested before hover, so the stop icon shows wherever the mouse
            // is.
            if (isCurrentlyPreviewing())
            {
                const auto icon = iconIn (style->stopIcon, square);
                g.setColour (juce::Colours::blue);
                g.fillPath (icon);
                g.setColour (juce::Colours::blue.withMultipliedBrightness (1.8f));
                g.strokePath (icon, juce::PathStrokeType (0.75f));
            }
            else if (isMouseOver (false) && getMouseXYRelative().x < h)
            {
                const auto icon = iconIn (style->playIcon, square);
                g.setColour (juce::Colours::green);
                g.fillPath (icon);
                g.setColour (juce::Colours::green.withMultipliedBrightness (1.4f));
                g.strokePath (icon, juce::PathStrokeType (0.75f));
            }
            else
            {
                g.setColour (juce::Colours::darkgrey);
                g.fillPath (iconIn (style->playIcon, square));
            }
        }
        // Moves the text clear of the icon: at a height of 28 the icon ends at 21 and the text
        // starts at 25.
        x = h - 3;
    }

    // Has the last word on the colour: a downloaded file shows green-yellow whatever link or hover
    // state was mixed above.
    if (const auto local = getLocalFileForDownload (juce::URL (asset)); local != juce::File() && local.existsAsFile())
        c = juce::Colours::greenyellow;

    g.setColour (c);
    g.setFont (juce::Font (14.0f));
    g.drawText (text, x, 4, w - x - 4, h - 8, juce::Justification::centredLeft, true);

    if (h > 0)
    {
        // A one-pixel line on the right edge separates the columns.
        g.setColour (findColour (StyleSheet::widgetColourId, false).withAlpha ((juce::uint8) 0xCC));
        g.fillRect (w - 1, 0, 1, h);
    }
}

//==============================================================================
void CellComponent::mouseMove (const juce::MouseEvent&) { repaint(); }

void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    // Focus moves before anything else, so a popup or preview click also selects its row; false
    // marks a single click, true in mouseDoubleClick a double one.
    if (table != nullptr)
        table->setFocusedItem (node, false);

    // The live modifiers are asked too, in case the event does not carry the popup state.
    // forComponent tracks the cell weakly and passes null if it is deleted while the menu is open,
    // which adminMenuCallback accepts.
    if ((e.mods.isPopupMenu() || juce::ModifierKeys::getCurrentModifiersRealtime().isPopupMenu()) && sharedData->isAdministrator())
        makeAdminMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                       juce::ModalCallbackFunction::forComponent (adminMenuCallback, this));

    // The preview belongs to the process's player: a click only starts or stops it.
    auto* player = sharedData->getPreviewPlayer();
    // Stopping is tested first, so a click on the icon of a playing row stops it instead of
    // starting it again. Starting needs a click within the leftmost square, as wide as the cell is
    // high.
    if (isCurrentlyPreviewing())
        player->playing = false;
    else if (isIconColumn() && e.x < getHeight())
        player->play (juce::URL (getNodeAssetURL()));
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (table != nullptr)
        table->setFocusedItem (node, true);
}

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Ten pixels of travel separate a drag from a shaky click, and the table's check keeps further
    // drag events from starting a second drag.
    if ((table != nullptr && table->isDragAndDropActive()) || e.getDistanceFromDragStart() < 10)
        return;
    // The description text carries the row to the drop target; the image is only what the user
    // sees. The last argument lets the drag leave this window for the program's other windows.
    startDragging (ValueTreeTable::dragTextOf (node), this,
                   juce::ScaledImage (makeRowDragImage (*this, dragLabelOf (node), juce::Image::ARGB), 1.0), true);
}
