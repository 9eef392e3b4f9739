#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SamplePlayer;
class MySharedData;

/** What a loop player's views (its pad, its waveform) do with items dropped on them and with a
    drag of the player's clip out to other applications. One place, so every view treats the
    same drop alike. Message thread only. */
struct PlayerDragAndDrop
{
    /** What a dropped description led to. */
    enum class Outcome
    {
        ignored,
        loaded,        // a local file went to the player
        downloading,   // the address is being fetched by the player's own client
        effectLoaded   // a known plug-in went to the player's chain
    };

    /** A dragged description: a web address loads its local copy (a preview's full-quality
        sibling first) or is fetched into the downloads folder, an address whose copy would lie
        outside that folder does nothing; text starting with '/' or '~' is a file path; anything
        else is looked up as a plug-in identifier and loaded into the first free slot. */
    static Outcome dropDescription (SamplePlayer& player, const juce::String& text, MySharedData& shared);

    /** A pad takes exactly one file, of any kind: the player decides what it can read. */
    static bool acceptsFiles (const juce::StringArray& files) noexcept { return files.size() == 1; }
    /** Hands the first dropped file to the player (the waveform views take any number and load
        the first); false when nothing was dropped. */
    static bool dropFiles (SamplePlayer& player, const juce::StringArray& files);

    /** The clip file a drag out carries: an existing file that is no folder, else none. */
    static juce::File fileToDragOut (SamplePlayer& player);
    /** A drag leaves the view for other applications only once the pointer is outside the view
        and at least this many pixels (rounded) from where it was pressed. */
    static constexpr int dragOutDistance = 101;
    /** Whether this drag event should become a drag out of `view`. */
    static bool isDragOut (const juce::MouseEvent& e, juce::Component& view);
    /** Starts the operating-system file drag of the player's clip; false when there is no clip
        file (an empty entry would reach other applications as a bare "file://"). */
    static bool startDragOut (SamplePlayer& player);
};
