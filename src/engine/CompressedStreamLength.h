#pragma once

#include <juce_core/juce_core.h>

/** The frames a compressed audio file really holds, found by walking its stream: FLAC frames
    (their headers, nothing decoded), Ogg Vorbis packets (their block sizes, link after link of
    a chained file) or MP3 frames (their headers). A header's total (FLAC's stream info, Ogg's
    last granule, an MP3 VBR tag) is only a claim, and a decoder reading past the real end hands
    out silence up to it, so a clip is never sized by that claim alone.

    formatName is juce::AudioFormat's name for the file ("FLAC file", "Ogg-Vorbis file",
    "MP3 file"). The walk stops once it has counted more than atMost frames and then returns
    atMost + 1. Returns -1 for another format or a file that cannot be opened. Reads the file;
    any thread but the audio one. */
juce::int64 framesInCompressedStream (const juce::File& file, const juce::String& formatName, juce::int64 atMost);
