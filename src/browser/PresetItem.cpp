/*
 * Draws one row of the preset column and turns presses into previews and drags. A press looks for
 * a playable file on disk before it streams the address. Each paint asks the preview player and
 * the disk again, so neither a playing nor a downloaded state is stored in the row. The hover fade
 * runs between two methods: paint resets it and starts the timer, the timer advances it and
 * repaints.
 */
#include "browser/PresetItem.h"
#include "browser/BrowserHelpers.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "online/DownloadPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** An existing file whose extension is one of ours exactly: ".WAV" is not taken for audio. */
bool isLocalAudio (const juce::File& f)
{
    return f != juce::File() && f.existsAsFile() && audio_exts.contains (f.getFileExtension());
}

juce::File fileAt (const juce::String& path) { return isExistingFile (path) ? juce::File (path) : juce::File(); }
}   // namespace

SearchCols::PresetColumn::PresetItem::PresetItem (juce::ValueTree n) : node (n) {}

SearchCols::PresetColumn::PresetItem::~PresetItem() { stopTimer(); }

void SearchCols::PresetColumn::PresetItem::refreshUI() { repaint(); }

void SearchCols::PresetColumn::PresetItem::mouseDown (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.getMouseDownPosition().x) < playZoneWidth)
    {
        const auto address = getAssetURL (node);
        auto file = fileAt (node["path"].toString());
        // A path that is missing, gone or not one of our audio types gives way to the file the
        // address downloads to; only when that fails too is the address streamed. With no address
        // either, the press plays nothing.
        if (! isLocalAudio (file))
            file = getLocalFileForDownload (address);

        // The player restarts its loaded file from the first sample, playing or ended.
        auto* player = sharedData->getPreviewPlayer();
        if (isLocalAudio (file))
            player->playFile (file);
        else if (address.toString (true).isNotEmpty())
            player->play (address);
    }
    repaint();
}

void SearchCols::PresetColumn::PresetItem::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() < 10)
        return;
    // No files are offered outside: the description is for the program's own drop targets.
    startDragging (ValueTreeTable::dragTextOf (node), this, juce::ScaledImage (makeRowDragImage (*this, dragLabelOf (node), juce::Image::RGB), 1.0), true);
}

bool SearchCols::PresetColumn::PresetItem::isBeingPreviewed() const
{
    const auto* player = sharedData->getPreviewPlayer();
    if (! player->playing.load())
        return false;
    // The player reports one string for what it plays: a web address is compared with the row's
    // address, a path from the root or home folder with that address's download location.
    const auto item = player->getPlayingItem();
    const auto address = getAssetURL (node);
    if (juce::URL::isProbablyAWebsiteURL (item))
        return item.equalsIgnoreCase (address.toString (true));
    if (item.startsWith ("/") || item.startsWith ("~"))
        return item.equalsIgnoreCase (getLocalFileForDownload (address).getFullPathName());
    return false;
}

juce::File SearchCols::PresetColumn::PresetItem::localFile() const
{
    const auto address = getAssetURL (node);
    auto local = getLocalFileForDownload (address);
    // The node's own paths count only when it has no address. The loop does not stop at the first
    // hit, so with both "path" and "originalFile" on disk the latter is returned.
    if (address.toString (true).isEmpty() && node.hasProperty ("path"))
        for (auto* key : { "path", "source", "originalFile" })
            if (const auto f = fileAt (node[key].toString()); f != juce::File())
                local = f;

    // A preset file on disk, at product/pack/name.fx below presetDir, takes precedence over what
    // was found above.
    const auto product = node["product_name"].toString(), pack = node["pack"].toString(), name = displayName();
    if (product.isNotEmpty() && pack.isNotEmpty() && name.isNotEmpty())
    {
        // Names from outside: each must be one legal step inside the presets folder.
        const auto preset = presetDir.getChildFile (juce::File::createLegalFileName (product))
                                .getChildFile (juce::File::createLegalFileName (pack))
                                .getChildFile (juce::File::createLegalFileName (name + ".fx"));
        if (preset.isAChildOf (presetDir) && preset.existsAsFile())
            local = preset;
    }
    return local;
}

juce::String SearchCols::PresetColumn::PresetItem::displayName() const
{
    return node.hasProperty ("title") ? node["title"].toString() : node["name"].toString();
}

void SearchCols::PresetColumn::PresetItem::paint (juce::Graphics& g)
{
    refreshColors();
    const juce::ScopedLock sl (_searchLock);   // the search may be completing the node
    const int w = getWidth(), h = getHeight();

    auto b = findColour (StyleSheet::widgetColourId).withMultipliedLightness (0.75f);
    if (selected)
        b = b.withMultipliedBrightness (2.0f);
    else if (isMouseOver (false))
    {
        // Resetting the step on each hovered paint holds the row at this brightness while the
        // timer runs. Once the pointer leaves, the factor falls from 1.5 by 0.01 a step: step 25
        // gives 1.25 and step 50 the plain colour.
        fadeCounter = 0;
        startTimer (10);
        b = b.withMultipliedBrightness (1.5f);
    }
    else if (fadeCounter <= 49)
        b = b.withMultipliedBrightness ((float) (1.5 + (-0.5 * fadeCounter) / 50.0));
    g.fillAll (b);

    const auto address = getAssetURL (node).toString (true);
    const auto local = localFile();
    auto* style = StyleSheet::getDefault();
    const auto iconBox = juce::Rectangle<float> (4.0f, 4.0f, (float) (h - 8), (float) (h - 8));
    constexpr auto fit = juce::RectanglePlacement::onlyReduceInSize;

    // The cloud marks a row that has an address but no file yet. In a row 20 high it stands in the
    // 20 px that SearchCols::rowClicked treats as the download zone.
    if (style != nullptr && ! (local != juce::File() && local.existsAsFile()) && address.isNotEmpty())
        style->cloudIcon.drawWithin (g, { (float) (w - h), 0.1f * (float) h, 0.8f * (float) h, 0.8f * (float) h }, fit, 0.5f);

    g.setColour (findColour (StyleSheet::textColourId));
    const auto name = displayName();
    const auto text = [&] (int x, int width) { g.drawText (name, x, 0, juce::jmax (0, width), h, juce::Justification::centredLeft, true); };
    if (node.hasProperty ("path") || node.hasProperty ("preview_link"))
    {
        if (style != nullptr)
            (isBeingPreviewed() ? style->playOnIcon : style->playIcon).drawWithin (g, iconBox, fit, 0.75f);
        text (h, w - 29);
    }
    else if (node.getChildWithName ("asset").hasProperty ("preview_link"))
    {
        if (style != nullptr)
            style->playIcon.drawWithin (g, iconBox, fit, 0.5f);
        text (h, w - 25 - h);
    }
    else
        text (2, w - 25);
}

void SearchCols::PresetColumn::PresetItem::timerCallback()
{
    // Fifty ticks of 10 ms end the fade; without this stop the row would go on repainting.
    if (fadeCounter >= 50)
    {
        stopTimer();
        return;
    }
    ++fadeCounter;
    repaint();
}
