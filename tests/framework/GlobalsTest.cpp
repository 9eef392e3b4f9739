/*
 * Pins down shared constants and helpers by comparing them with literal values: the mel frequency
 * axis and its inverse, the snapping of button values, the folder paths and the file extension
 * lists. The tests share no state, so they can run in any order.
 */
#include "framework/globals.h"
#include <gtest/gtest.h>

TEST (Globals, MelAxisPlacesLandmarkFrequencies)
{
    struct Case { float hz; float position; };
    const Case cases[] = { { 20.0f, 0.0f }, { 800.0f, 0.5f }, { 20000.0f, 1.0f },
                           { 5.0f, 0.0f }, { -100.0f, 0.0f }, { 30000.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (convertSpectrumNormalized_Mel (20.0f, 20000.0f, c.hz), c.position, 1.0e-5f) << c.hz << " Hz";

    // The inverse clamps as well: positions -1 and 2 give the two ends of the axis.
    EXPECT_NEAR (convertSpectrumFullRange_Mel (20.0f, 20000.0f, 0.5f), 800.0f, 0.05f);
    EXPECT_NEAR (convertSpectrumFullRange_Mel (20.0f, 20000.0f, -1.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (convertSpectrumFullRange_Mel (20.0f, 20000.0f, 2.0f), 20000.0f, 0.05f);
}

TEST (Globals, MelConversionsRoundTrip)
{
    for (float hz = 20.0f; hz <= 20000.0f; hz *= 1.07f)
    {
        // Range arguments of 0, 0 must give the same axis as 20, 20000 above, so the mapping may
        // not depend on them.
        const float back = convertSpectrumFullRange_Mel (0, 0, convertSpectrumNormalized_Mel (0, 0, hz));
        EXPECT_NEAR (back, hz, hz * 1.0e-4f) << hz;
    }
    EXPECT_NEAR (AudioSpectrumMel.convertTo0to1 (800.0f), 0.5f, 1.0e-5f);
    // On the mel scale 2595 * log10 (1 + hz / 700), 800 Hz lies 0.2185 of the way from 20 to 20000
    // Hz, and 0.2185 raised to this skew gives 0.5.
    EXPECT_NEAR (melSkew, 0.45577088f, 1.0e-6f);
}

TEST (Globals, ButtonSnapsAtHalf)
{
    EXPECT_EQ (buttonSnap (0, 1, 0.5f), 1.0f);
    EXPECT_EQ (buttonSnap (0, 1, 0.49999f), 0.0f);
    EXPECT_EQ (buttonRange.snapToLegalValue (0.7f), 1.0f);
}

TEST (Globals, FoldersAndExtensions)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (appDir, base.getChildFile ("Application Support/Tarnwick Software"));
    EXPECT_EQ (mediaDirectory, appDir.getChildFile ("Downloads/API/Media"));
    EXPECT_EQ (settingsDir.getFileName(), "Settings");
    EXPECT_EQ (factoryPresetDir, sysAppDir.getChildFile ("Presets"));
    // Tests run with a temporary HOME, so the folders must not point at the real user's.
    EXPECT_TRUE (appDir.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}))));

    EXPECT_EQ (audio_exts, juce::StringArray ({ ".wav", ".aif", ".aiff", ".flac", ".mp3" }));
    EXPECT_EQ (image_exts, juce::StringArray ({ ".jpg", ".jpeg", ".png" }));
}
