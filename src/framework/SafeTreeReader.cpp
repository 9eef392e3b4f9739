/*
 * Checks the bytes of a binary value tree before juce's reader may parse them. Walker moves one
 * position through the block, descending by recursion through trees, property values and arrays,
 * and gives up at the first length, count or depth that does not fit. It builds nothing, so a
 * refused block costs no allocation here. readBinary parses only what passed the walk, while
 * readXmlForm takes the separate XML form and relies on juce's own header checks.
 */
#include "framework/SafeTreeReader.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Walks the layout that juce::ValueTree::writeToStream and juce::var::writeToStream produce.
class Walker
{
public:
    Walker (const juce::uint8* d, size_t n) : data (d), size (n) {}

    // Follows the stream order: type name, property count, name and value pairs, child count,
    // children. The root has depth 0 and depth 64 is the last one accepted. Values count one
    // deeper than their tree, so a tree at depth 64 can pass only without properties.
    bool tree (int depth)
    {
        if (depth > SafeTreeReader::maxDepth)
            return false;

        size_t typeLength = 0;
        // An empty type or property name is refused, since a juce Identifier must not be empty.
        if (! string (typeLength) || typeLength == 0)
            return false;

        int numProps = 0;
        if (! count (numProps))
            return false;
        for (int i = 0; i < numProps; ++i)
        {
            size_t nameLength = 0;
            if (! string (nameLength) || nameLength == 0 || ! value (depth + 1))
                return false;
        }

        int numChildren = 0;
        if (! count (numChildren))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    // Cannot wrap below zero, because each step that advances pos keeps it at or under size.
    size_t left() const noexcept { return size - pos; }

    bool skip (size_t n) noexcept
    {
        // Compared with what is left instead of adding n to pos, so a huge n cannot overflow the
        // sum.
        if (n > left())
            return false;
        pos += n;
        return true;
    }

    bool byte (juce::uint8& b) noexcept
    {
        if (left() < 1)
            return false;
        b = data[pos++];
        return true;
    }

    bool compressedInt (int& result) noexcept
    {
        juce::uint8 sizeByte = 0;
        if (! byte (sizeByte))
            return false;
        // The low seven bits give the number of bytes that follow, lowest byte first, and the top
        // bit gives the sign. The bytes 02 2C 01 read as 300, and 82 2C 01 as -300; a lone 00 is
        // zero.
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || (size_t) numBytes > left())
            return false;
        juce::uint32 v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (juce::uint32) data[pos++] << (8 * i);
        result = (sizeByte & 0x80) != 0 ? -(int) v : (int) v;
        return true;
    }

    // A count of items each at least one byte long: never more than the bytes left.
    bool count (int& n) noexcept
    {
        // compressedInt runs first and moves pos, so left() measures what follows the count. With
        // 10 bytes left a count of 11 fails, which also bounds the callers' loops.
        return compressedInt (n) && n >= 0 && (size_t) n <= left();
    }

    // Finds the terminating zero and steps past it: "Reverb" gives length 6 and moves pos by 7.
    // Without a zero before the end it fails and pos stays put.
    bool string (size_t& length) noexcept
    {
        for (size_t i = pos; i < size; ++i)
        {
            if (data[i] == 0)
            {
                length = i - pos;
                pos = i + 1;
                return true;
            }
        }
        return false;
    }

    bool value (int depth)
    {
        if (depth > SafeTreeReader::maxDepth)
            return false;

        int numBytes = 0;
        if (! compressedInt (numBytes))
            return false;
        // Zero is a void value with no marker byte; a negative length is refused.
        if (numBytes <= 0)
            return numBytes == 0;
        if ((size_t) numBytes > left())
            return false;

        juce::uint8 marker = 0;
        // The result needs no check: at least one byte is known to be left here.
        byte (marker);
        switch (marker)
        {
            // Fixed-size types advance by their own size and not by numBytes, as juce's reader
            // does, so both stay at the same position.
            case 1:  return skip (4);   // int
            case 6:  return skip (8);   // int64
            case 2:
            case 3:  return true;       // bools
            case 4:  return skip (8);   // double
            case 5:                     // string
            // numBytes includes the marker, which has already been read.
            case 8:  return skip ((size_t) numBytes - 1);   // binary
            case 7:                     // array
            {
                int numElements = 0;
                if (! count (numElements))
                    return false;
                for (int i = 0; i < numElements; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            default: return skip ((size_t) numBytes - 1);
        }
    }

    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
};
} // namespace

bool SafeTreeReader::isWellFormed (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;
    Walker walker (static_cast<const juce::uint8*> (data), numBytes);
    return walker.tree (0);
}

juce::ValueTree SafeTreeReader::readBinary (const void* data, size_t numBytes)
{
    if (! isWellFormed (data, numBytes))
        return {};
    return juce::ValueTree::readFromData (data, numBytes);
}

juce::ValueTree SafeTreeReader::readXmlForm (const void* data, size_t numBytes)
{
    // juce's reader checks the magic number and keeps the text length inside the block.
    if (data == nullptr || numBytes <= 8 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) numBytes))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
