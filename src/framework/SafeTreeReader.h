#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads a value tree from bytes that come from outside (host chunks, preset files) without
    trusting them: the bytes are walked first, with every count and length checked against what is
    left and the nesting depth limited, and only a well-formed stream is handed to juce's reader.
    A truncated, random or hostile block gives an invalid tree; it never crashes, hangs or asks for
    a huge allocation. */
class SafeTreeReader
{
public:
    /** The tree in juce's binary value-tree stream format, or an invalid tree. */
    static juce::ValueTree readBinary (const void* data, size_t numBytes);

    /** True when the bytes hold one complete binary value tree within the limits. */
    static bool isWellFormed (const void* data, size_t numBytes);

    /** The XML-in-binary form (magic 0x21324356), or an invalid tree when it is not that form. */
    static juce::ValueTree readXmlForm (const void* data, size_t numBytes);

    /** The deepest nesting of trees and arrays accepted. */
    static constexpr int maxDepth = 64;

private:
    SafeTreeReader() = delete;
};
