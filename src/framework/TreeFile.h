#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The tree stored in a file in its binary form; an invalid tree when the file is missing or
    unreadable. */
juce::ValueTree readTreeFromFile (const juce::File& source);

/** Writes a tree in its binary form to a file. The old file stays until the new one is complete,
    so a failed write (full disk, unwritable folder) never leaves a half-written file behind.
    Returns true only when the target now holds the tree. */
bool writeTreeToFile (const juce::ValueTree& tree, const juce::File& target);
