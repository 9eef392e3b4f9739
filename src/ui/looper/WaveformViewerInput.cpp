// The viewer's mouse gestures (play, scrub, release, export) and its drops.
#include "ui/looper/WaveformViewer.h"
#include "engine/SamplePlayer.h"
#include "ui/looper/PlayerDragAndDrop.h"

namespace
{
bool isPathText (const juce::String& text) { return text.startsWithChar ('/') || text.startsWithChar ('~'); }

/** A file-tree item is the viewer's own drop; anything else is treated as on the player's pad. */
void loadDroppedItem (SamplePlayer& player, const juce::String& text, juce::Component* source, MySharedData& shared)
{
    // The dropped path comes from the tree's selection, not from the text. A source that is gone
    // or of another type, or a selected directory, loads nothing, and the return keeps the words
    // "File Tree" from reaching dropDescription.
    if (text == "File Tree")
    {
        if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (source); tree != nullptr && tree->getSelectedFile().existsAsFile())
            player.loadAudio (tree->getSelectedFile());
        return;
    }
    PlayerDragAndDrop::dropDescription (player, text, shared);
}

/** The player's metadata as a menu: one sub-menu per child tree, then the tree's own properties. */
juce::PopupMenu metadataMenu (const juce::ValueTree& meta)
{
    const auto line = [] (const juce::ValueTree& tree, int i) {
        const auto name = tree.getPropertyName (i);
        return name.toString() + ": " + tree[name].toString();
    };
    juce::PopupMenu menu;
    for (const auto& child : meta)
    {
        juce::PopupMenu sub;
        // The empty callbacks make the entries for reading only: choosing one just closes the
        // menu.
        for (int i = 0; i < child.getNumProperties(); ++i)
            sub.addItem (line (child, i), [] {});
        menu.addSubMenu (child.getType().toString(), sub);
    }
    if (meta.getNumChildren() > 0)
        menu.addSeparator();
    for (int i = 0; i < meta.getNumProperties(); ++i)
        menu.addItem (line (meta, i), [] {});
    return menu;
}
}   // namespace

void WaveformViewer::showAdminMenu()
{
    metadataMenu (player->getCurrentMetadata()).showMenuAsync (juce::PopupMenu::Options());
}

// Sets the scrub hold and starts playback at the sample under the pointer. With 441000 samples,
// viewStart 0.25 and viewLength 0.5, a press at mid-width gives the fraction 0.5 x 0.5 + 0.25 =
// 0.5, so sample 220500.
void WaveformViewer::mouseDown (const juce::MouseEvent& e)
{
    if (player == nullptr)
        return;
    if (e.mods.isPopupMenu() && sharedData->isAdministrator())
        showAdminMenu();

    const int N = clipLength();
    if (N <= 0)
        return;
    player->isScrubbing = true;
    player->play ((int) ((double) N * fractionAt (e.position.x)));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    player->focus();
}

void WaveformViewer::mouseDrag (const juce::MouseEvent& e)
{
    const int N = clipLength();
    if (player == nullptr || e.eventComponent != this || N <= 0)
        return;

    // An export needs the pointer outside the viewer, over 200 pixels from the press, and a file
    // to hand out. The return leaves scrubTarget where the last move inside put it.
    const auto clipFile = PlayerDragAndDrop::fileToDragOut (*player);
    if (! getLocalBounds().contains (e.getPosition()) && e.getDistanceFromDragStart() > 200 && clipFile != juce::File())
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ clipFile.getFullPathName() }, false, this);
        return;
    }

    // A move only sets the target, in samples of the whole clip. A stopped player is started right
    // there.
    scrubTarget = (double) N * fractionAt (e.position.x);
    if (! player->isPlaying())
        player->play ((int) scrubTarget);
    // startTimer on a running timer begins its countdown again, so a stream of drag events could
    // keep postponing the callback without this test.
    if (getTimerInterval() != scrubIntervalMs)
        startTimer (scrubIntervalMs);
}

void WaveformViewer::mouseUp (const juce::MouseEvent& e)
{
    const int N = clipLength();
    if (player == nullptr || e.eventComponent != this || N <= 0)
        return;

    // Undoes what the press and drag set up: rate 1, no target, no scrub hold. A player still
    // running then simply goes on from where the scrub took it.
    setFreq (1.0f);
    scrubTarget = -1.0;
    player->isScrubbing = false;
    if (player->isPlaying())
        return;

    // Only a stopped player gets here. It is started at the release point, and stopped again at
    // once in play mode 2 or when its position is at or past the clip's end.
    player->play ((int) ((double) N * fractionAt (e.position.x)));
    if (player->playMode.load() == 2 || player->playPosition.load() / (float) N >= 1.0f)
        player->stop();
}

void WaveformViewer::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    dragHover = false;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

// Fixed words are compared whole, while paths and web addresses are recognised by their form. JUCE
// sends the enter, exit and drop calls only for sources accepted here.
bool WaveformViewer::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    return text == "File Tree" || isPathText (text) || juce::URL::isProbablyAWebsiteURL (text) || text == "Sample" || text == "drum";
}

void WaveformViewer::itemDropped (const SourceDetails& details)
{
    if (player != nullptr)
        loadDroppedItem (*player, details.description.toString(), details.sourceComponent.get(), *sharedData);
    // JUCE may not call itemDragExit after a drop, so the hover state ends here, also when there
    // is no player.
    dragHover = false;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    repaint();
}

void WaveformViewer::itemDragEnter (const SourceDetails&)
{
    // paintEdges draws the frame from this flag; the compact form, 30 pixels high or less, does
    // not show it.
    dragHover = true;
    repaint();
}

void WaveformViewer::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void WaveformViewer::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void WaveformViewer::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void WaveformViewer::filesDropped (const juce::StringArray& files, int, int)
{
    if (player != nullptr)
        PlayerDragAndDrop::dropFiles (*player, files);
    // As with dropped items, the exit callback may not follow a drop, so the frame is cleared
    // here.
    dragHover = false;
    repaint();
}
