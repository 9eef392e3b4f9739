#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>

/** The tree stored in a file in its binary form; an invalid tree when the file is missing or
    unreadable. */
juce::ValueTree readTreeFromFile (const juce::File& source);

/** Writes a tree in its binary form to a file. The old file stays until the new one is complete,
    so a failed write (full disk, unwritable folder) never leaves a half-written file behind.
    Returns true only when the target now holds the tree. */
bool writeTreeToFile (const juce::ValueTree& tree, const juce::File& target);

/** A fresh sibling of target to write into before it replaces target: "<name>_temp<random>.tmp".
    It never keeps the target's extension, so a folder walk for that extension (presets, clips)
    never takes a file that is still being written for the real thing. */
juce::File temporarySiblingOf (const juce::File& target);

/** Writes a file through a temporary sibling that replaces it only once write has returned true
    and the bytes are flushed; otherwise the old file stays as it was and the sibling is removed.
    Returns true only when the target now holds what write wrote. Any thread but the audio one. */
bool replaceFileContent (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
