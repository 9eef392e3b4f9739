/*
 * Turns drops on a player's views into loads, downloads or effects, and decides when a drag
 * becomes an outgoing file drag. The kinds of dropped text are tried in a fixed order: web
 * address, file path, plug-in identifier. For the way out, a view asks isDragOut() first and then
 * calls startDragOut(), which gets its file from fileToDragOut(). Nothing is stored between calls.
 */
#include "ui/looper/PlayerDragAndDrop.h"
#include "engine/SamplePlayer.h"
#include "framework/MySharedData.h"
#include "online/DownloadPaths.h"

PlayerDragAndDrop::Outcome PlayerDragAndDrop::dropDescription (SamplePlayer& player, const juce::String& text, MySharedData& shared)
{
    if (juce::URL::isProbablyAWebsiteURL (text))
    {
        const juce::URL address (text);
        const auto local = getLocalFileForDownload (address);
        // An address that would lead outside the downloads folder gives no file at all.
        if (local == juce::File())
            return Outcome::ignored;
        if (local.existsAsFile())
        {
            player.loadAudio (local);
            return Outcome::loaded;
        }
        player.apiAdaptor.download (address);
        return Outcome::downloading;
    }

    if (text.startsWithChar ('/') || text.startsWithChar ('~'))
    {
        // The result says the path was handed over, not that the file exists or could be read.
        player.loadAudio (juce::File (text));
        return Outcome::loaded;
    }

    if (auto description = shared.knownPluginList.getTypeForIdentifierString (text))
    {
        player.loadEffect (std::move (description));
        return Outcome::effectLoaded;
    }
    return Outcome::ignored;
}

bool PlayerDragAndDrop::dropFiles (SamplePlayer& player, const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;
    player.loadAudio (juce::File (files[0]));
    return true;
}

juce::File PlayerDragAndDrop::fileToDragOut (SamplePlayer& player)
{
    if (player.clip == nullptr)
        return {};
    const auto file = player.clip->getFile();
    return file.getFullPathName().isNotEmpty() && file.existsAsFile() ? file : juce::File();
}

bool PlayerDragAndDrop::isDragOut (const juce::MouseEvent& e, juce::Component& view)
{
    // With false, a child component under the pointer counts as outside the view. A distance of
    // 100.6 rounds to 101 and is enough.
    return ! view.isMouseOver (false) && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) >= dragOutDistance;
}

bool PlayerDragAndDrop::startDragOut (SamplePlayer& player)
{
    const auto file = fileToDragOut (player);
    if (file == juce::File())
        return false;
    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false);
}
