#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <filesystem>

// WAV files whose headers lie, made cheaply: a real file with a patched length, or a sparse
// file whose length costs no disk until it is read.
namespace hostile_audio
{
/** Overwrites the 32-bit little-endian length that follows the first "data" tag of a WAV file. */
inline void claimDataLength (const juce::File& wav, juce::uint32 claimedBytes)
{
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (wav);
        in.readIntoMemoryBlock (head, 4096);
    }
    const char* bytes = static_cast<const char*> (head.getData());
    int pos = -1;
    for (int i = 0; i + 8 <= (int) head.getSize() && pos < 0; ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
            pos = i + 4;
    ASSERT_GT (pos, 0);

    juce::FileOutputStream out (wav);
    out.setPosition (pos);
    out.writeInt ((int) claimedBytes);
}

/** A WAV of 8-bit mono whose data really runs to dataBytes on disk, written sparse: its
    length costs no disk and no memory until it is read. */
inline void writeSparseWav (const juce::File& wav, juce::uint32 dataBytes)
{
    wav.deleteFile();
    {
        juce::FileOutputStream out (wav);
        out.write ("RIFF", 4);
        out.writeInt ((int) (dataBytes + 36));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);        // PCM
        out.writeShort (1);        // mono
        out.writeInt (48000);
        out.writeInt (48000);      // bytes per second
        out.writeShort (1);        // bytes per frame
        out.writeShort (8);        // bits
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
    }
    std::filesystem::resize_file (wav.getFullPathName().toStdString(), 44 + (std::uintmax_t) dataBytes);
}
}   // namespace hostile_audio
