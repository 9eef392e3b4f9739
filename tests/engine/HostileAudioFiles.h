#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <filesystem>

// Audio files whose headers lie, made cheaply: a real file with a patched length, or a sparse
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

/** Sets the 36-bit total of frames in a FLAC file's stream info, the first block after "fLaC". */
inline void claimFlacFrames (const juce::File& flac, juce::uint64 frames)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (flac.loadFileAsData (bytes));
    auto* d = static_cast<juce::uint8*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 26u);
    ASSERT_EQ (std::memcmp (d, "fLaC", 4), 0);
    ASSERT_EQ (d[4] & 0x7f, 0) << "stream info first";
    // Bytes 18..25: 20 bits of rate, 3 of channels, 5 of bits per sample, 36 of frames.
    juce::uint64 packed = 0;
    for (int i = 18; i < 26; ++i)
        packed = (packed << 8) | d[i];
    packed = (packed & ~(((juce::uint64) 1 << 36) - 1)) | (frames & (((juce::uint64) 1 << 36) - 1));
    for (int i = 25; i >= 18; --i, packed >>= 8)
        d[i] = (juce::uint8) (packed & 0xff);
    ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** Sets the granule position of an Ogg file's last page, which readers take for the stream's
    length, and seals the page again with its checksum. */
inline void claimOggFrames (const juce::File& ogg, juce::uint64 frames)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (ogg.loadFileAsData (bytes));
    auto* d = static_cast<juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t last = size;
    for (size_t i = 0; i + 27 <= size; ++i)
        if (std::memcmp (d + i, "OggS", 4) == 0)
            last = i;
    ASSERT_LT (last, size);
    auto* page = d + last;
    size_t pageSize = 27 + page[26];
    for (int i = 0; i < page[26]; ++i)
        pageSize += page[27 + i];
    ASSERT_EQ (last + pageSize, size) << "the last page runs to the end";

    for (int i = 0; i < 8; ++i)
        page[6 + i] = (juce::uint8) (frames >> (8 * i));
    std::memset (page + 22, 0, 4);
    juce::uint32 crc = 0;   // Ogg's own: polynomial 0x04c11db7, no reflection, no final inversion
    for (size_t i = 0; i < pageSize; ++i)
    {
        crc ^= (juce::uint32) page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        page[22 + i] = (juce::uint8) (crc >> (8 * i));
    ASSERT_TRUE (ogg.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** An MP3 of silent frames (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo, empty side
    information) led by a VBR ("Xing") frame that claims claimedFrames frames of 1152 samples. */
inline void writeMp3 (const juce::File& mp3, int realFrames, juce::uint32 claimedFrames)
{
    constexpr unsigned char header[4] = { 0xFF, 0xFB, 0x90, 0x64 };
    constexpr int bodyBytes = 413;
    juce::MemoryBlock data;
    for (int frame = 0; frame <= realFrames; ++frame)
    {
        data.append (header, sizeof (header));
        juce::HeapBlock<char> body (bodyBytes, true);
        if (frame == 0)
        {
            // After the 32 bytes of side information: the tag, its flags (frames given), the count.
            std::memcpy (body + 32, "Xing", 4);
            body[39] = 1;
            for (int i = 0; i < 4; ++i)
                body[40 + i] = (char) (claimedFrames >> (8 * (3 - i)));
        }
        data.append (body, bodyBytes);
    }
    ASSERT_TRUE (mp3.replaceWithData (data.getData(), data.getSize()));
}
}   // namespace hostile_audio
