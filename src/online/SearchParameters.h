#pragma once

#include <juce_core/juce_core.h>

/** One search of the online library: what is searched for, its filters and the page asked for.
    A plain value; the search panel and its web client copy it freely. Message thread. */
struct SearchParameters
{
    /** What each search kind lists; each kind has its own request path. */
    enum Kind : int
    {
        audioClips = 0,
        packs = 1,
        productPresets = 2,
        productPresetPacks = 3
    };

    juce::String searchText;
    juce::String productName;
    juce::String artistName;
    int artistId = -1;
    juce::String genre;
    juce::String packName;
    int packId = -1;
    float bpmLow = 0.0f;
    float bpmHigh = 0.0f;
    juce::String contentType;
    /** The page asked for, counted from 1. */
    int page = 1;
    /** The number of pages the last answer reported. */
    int numPages = 1;
    int searchType = audioClips;
};
