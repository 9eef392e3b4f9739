#include "engine/CompressedStreamLength.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
//==============================================================================
FLAC__StreamDecoderWriteStatus ignoreAudio (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

/** Skipping a frame reads its header and steps over its data without decoding it. */
juce::int64 flacFrames (const juce::File& file, juce::int64 atMost)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                              &FLAC__stream_decoder_delete);
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), ignoreAudio, nullptr, ignoreError, nullptr)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return -1;

    juce::int64 frames = 0;
    if (FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()))
    {
        while (frames <= atMost && FLAC__stream_decoder_skip_single_frame (decoder.get()))
        {
            const auto state = FLAC__stream_decoder_get_state (decoder.get());
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
                break;
            frames += FLAC__stream_decoder_get_blocksize (decoder.get());
        }
    }
    FLAC__stream_decoder_finish (decoder.get());
    return juce::jmin (frames, atMost + 1);
}

//==============================================================================
/** Each audio packet after the first yields a quarter of its own block and of the one before;
    the last page's granule may trim the end further, which the caller's claim covers. */
juce::int64 vorbisFrames (const juce::File& file, juce::int64 atMost)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;

    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    ogg_sync_init (&sync);
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
    bool streamStarted = false, ended = false;

    int headers = 0;
    long previousBlock = 0;
    juce::int64 frames = 0;
    bool failed = false;

    while (! failed && frames <= atMost)
    {
        ogg_page page;
        const int got = ogg_sync_pageout (&sync, &page);
        if (got == 0)
        {
            constexpr int chunk = 65536;
            auto* buffer = ogg_sync_buffer (&sync, chunk);
            const int n = buffer == nullptr ? -1 : in.read (buffer, chunk);
            if (n <= 0)
                break;
            ogg_sync_wrote (&sync, n);
            continue;
        }
        if (got < 0)
            continue;   // a gap: the sync finds the next page

        // A chained file starts its next link once the one before has ended; it has headers of its own.
        if (streamStarted && ended && ogg_page_bos (&page) != 0)
        {
            ogg_stream_clear (&stream);
            vorbis_comment_clear (&comment);
            vorbis_info_clear (&info);
            vorbis_info_init (&info);
            vorbis_comment_init (&comment);
            streamStarted = ended = false;
            headers = 0;
            previousBlock = 0;
        }
        if (! streamStarted)
        {
            ogg_stream_init (&stream, ogg_page_serialno (&page));
            streamStarted = true;
        }
        // Pages of any other logical stream are not this one's audio.
        if (ogg_stream_pagein (&stream, &page) != 0)
            continue;
        ended = ogg_page_eos (&page) != 0;

        ogg_packet packet;
        while (frames <= atMost)
        {
            const int packetState = ogg_stream_packetout (&stream, &packet);
            if (packetState == 0)
                break;
            if (packetState < 0)
                continue;
            if (headers < 3)
            {
                failed = vorbis_synthesis_headerin (&info, &comment, &packet) != 0;
                ++headers;
                if (failed)
                    break;
                continue;
            }
            const long block = vorbis_packet_blocksize (&info, &packet);
            if (block <= 0)
                continue;
            if (previousBlock > 0)
                frames += (previousBlock + block) / 4;
            previousBlock = block;
        }
    }

    if (streamStarted)
        ogg_stream_clear (&stream);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    ogg_sync_clear (&sync);
    return failed ? -1 : juce::jmin (frames, atMost + 1);
}

//==============================================================================
/** The frame an MPEG audio header at p starts; 0 bytes when p holds no valid header. */
struct MpegFrame
{
    int bytes = 0;
    int samples = 0;
};

MpegFrame mpegFrameAt (const juce::uint8* p)
{
    static constexpr std::array<std::array<int, 16>, 5> kbps { {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 },   // MPEG-1 layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 },      // MPEG-1 layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 },       // MPEG-1 layer III
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 },      // MPEG-2/2.5 layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },           // MPEG-2/2.5 layers II, III
    } };
    static constexpr std::array<int, 3> mpeg1Rates { 44100, 48000, 32000 };

    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return {};
    const int version = (p[1] >> 3) & 3;   // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((p[1] >> 1) & 3);   // 4 is reserved
    const int rateIndex = (p[2] >> 2) & 3;
    const int bitrateIndex = p[2] >> 4;
    if (version == 1 || layer == 4 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15)
        return {};

    const bool mpeg1 = version == 3;
    const int rate = mpeg1Rates[(size_t) rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = 1000 * kbps[(size_t) (mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4))][(size_t) bitrateIndex];
    const int padding = (p[2] >> 1) & 1;

    if (layer == 1)
        return { (12 * bitrate / rate + padding) * 4, 384 };
    const bool halfFrame = layer == 3 && ! mpeg1;
    return { (halfFrame ? 72 : 144) * bitrate / rate + padding, halfFrame ? 576 : 1152 };
}

/** Steps from frame header to frame header; bytes that are no header (tags, junk) are passed
    one at a time until the next one. */
juce::int64 mpegFrames (const juce::File& file, juce::int64 atMost)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    juce::BufferedInputStream stream (in, 65536);

    // An ID3v2 tag at the start may hold bytes that look like frame headers.
    juce::uint8 head[10] = {};
    if (stream.read (head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3' && ((head[6] | head[7] | head[8] | head[9]) & 0x80) == 0)
    {
        const auto size = ((juce::int64) head[6] << 21) | ((juce::int64) head[7] << 14) | ((juce::int64) head[8] << 7) | head[9];
        stream.setPosition (10 + size + ((head[5] & 0x10) != 0 ? 10 : 0));
    }
    else
    {
        stream.setPosition (0);
    }

    juce::int64 frames = 0;
    bool first = true;
    juce::uint8 header[4];
    while (frames <= atMost && stream.read (header, 4) == 4)
    {
        const auto frame = mpegFrameAt (header);
        if (frame.bytes < 4)
        {
            stream.setPosition (stream.getPosition() - 3);
            continue;
        }
        // A VBR tag's frame ("Xing" or "Info" after the side information) holds no audio.
        if (std::exchange (first, false))
        {
            const auto start = stream.getPosition();
            const bool mpeg1 = ((header[1] >> 3) & 3) == 3, mono = (header[3] >> 6) == 3;
            char tag[4] = {};
            stream.skipNextBytes (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
            if (stream.read (tag, 4) == 4 && (std::memcmp (tag, "Xing", 4) == 0 || std::memcmp (tag, "Info", 4) == 0))
                frames -= frame.samples;
            stream.setPosition (start);
        }
        // A frame cut off by the end of the file still decodes what it holds.
        frames += frame.samples;
        stream.skipNextBytes (frame.bytes - 4);
    }
    return juce::jmin (frames, atMost + 1);
}
}   // namespace

juce::int64 framesInCompressedStream (const juce::File& file, const juce::String& formatName, juce::int64 atMost)
{
    if (formatName == "FLAC file")
        return flacFrames (file, atMost);
    if (formatName == "Ogg-Vorbis file")
        return vorbisFrames (file, atMost);
    if (formatName == "MP3 file")
        return mpegFrames (file, atMost);
    return -1;
}
