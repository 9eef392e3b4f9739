#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pieces the browser's components share: the lock over every search pane's result tree, the
// asset address of a result and an inspection menu of a tree. The download location of an
// address and cleanFilePath are the web client's (online/DownloadPaths.h); the outline of the
// browser's boxes is the look's paintBorder (ui/style/PanelPainting.h).
//
// A result tree: root "Results" ("searchtype" = "clips" once audio clips came in), child "packs",
// its children "pack" (the pack "All" among them), each with a list child "presets" (or "clips")
// of deep copies of preset or clip records.

/** The property and type names the browser reads most: made once, so a lookup never goes
    through the string pool and its lock. */
namespace browser_ids
{
inline const juce::Identifier name { "name" }, title { "title" }, pack { "pack" }, id { "id" }, path { "path" },
    producer { "producer" }, packName { "pack_name" }, presets { "presets" }, clips { "clips" }, packs { "packs" },
    packType { "pack" };
}   // namespace browser_ids

/** Held by every write of a search pane's result tree, and only for the write itself: the local
    search writes on its own thread, the online merges on the message thread. Recursive. Taken
    before the library's lock wherever both are held. */
extern juce::CriticalSection _searchLock;

/** Where a result's audio is fetched from: its own "preview_link", else its "asset" child's
    "download_link", else that child's "preview_link"; empty when it has none. Pure; any thread. */
juce::URL getAssetURL (const juce::ValueTree& node);

/** Whether a path names an existing file (not a folder). Any thread but the audio one. */
bool isExistingFile (const juce::String& path);

/** Shows an inspection menu of a tree at the mouse: one sub-menu per child with its properties
    as "name : value", then the tree's own properties. Choosing an item does nothing. Message thread. */
void displayAsPopup (const juce::ValueTree& node);

/** The menu displayAsPopup shows. Message thread. */
juce::PopupMenu makeInspectionMenu (const juce::ValueTree& node);

/** What a dragged row is labelled with: its "title", else its "name". */
juce::String dragLabelOf (const juce::ValueTree& node);

/** The 200 x 20 label that a dragged row or cell carries: a rounded tile in the component's
    palette with `label` on it. Rows draw it without alpha, cells with. Message thread. */
juce::Image makeRowDragImage (const juce::Component& colours, const juce::String& label, juce::Image::PixelFormat format);
