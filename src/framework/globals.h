#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// Folders the system reads and writes. They are only paths: nothing here
// creates a folder. Computed once when the library loads, so HOME must be set
// before the process starts (tests do that in their launcher).
inline const juce::File appDir = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                     .getChildFile ("Application Support")
                                     .getChildFile ("Tarnwick Software");
inline const juce::File downloadDirectory = appDir.getChildFile ("Downloads");
inline const juce::File mediaDirectory = appDir.getChildFile ("Downloads").getChildFile ("API").getChildFile ("Media");
inline const juce::File settingsDir = appDir.getChildFile ("Settings");
inline const juce::File updateDir = appDir.getChildFile ("Updates");
inline const juce::File libraryDir = appDir.getChildFile ("Library");
inline const juce::File presetDir = appDir.getChildFile ("Presets");
inline const juce::File sysAppDir = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                        .getChildFile ("Application Support")
                                        .getChildFile ("Tarnwick Software");
inline const juce::File factoryPresetDir = sysAppDir.getChildFile ("Presets");

/** Where factory presets are read from: factoryPresetDir, unless a test chose another folder.
    Any thread. */
juce::File getFactoryPresetDir();
/** Test-only: factory presets are read from folder from now on (the common folder is
    read-only); an empty file goes back to factoryPresetDir. Any thread. */
void setFactoryPresetDirForTests (const juce::File& folder);

inline const juce::StringArray audio_exts { ".wav", ".aif", ".aiff", ".flac", ".mp3" };
inline const juce::StringArray image_exts { ".jpg", ".jpeg", ".png" };

/** The mel scale, mel(f) = 2595 log10(1 + f / 700), on which every spectrum axis is drawn. */
inline double hzToMel (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); }

inline const double minMel = hzToMel (20.0);
inline const double maxMel = hzToMel (20000.0);
inline const double midMel = hzToMel (800.0);
// Skews the axis so that 800 Hz sits in its middle.
inline const float melSkew = (float) (std::log (0.5) / std::log ((midMel - minMel) / (maxMel - minMel)));

/** Frequency in Hz to a position 0..1 on the mel axis; the range arguments are unused. */
float convertSpectrumNormalized_Mel (float start, float end, float frequency);
/** Position 0..1 on the mel axis to a frequency in Hz; the range arguments are unused. */
float convertSpectrumFullRange_Mel (float start, float end, float proportion);
/** Snaps an on/off parameter: 1 from 0.5 up, else 0. */
float buttonSnap (float start, float end, float value);

inline const juce::NormalisableRange<float> AudioSpectrumMel { 20.0f, 20000.0f,
                                                               convertSpectrumFullRange_Mel,
                                                               convertSpectrumNormalized_Mel };
inline const juce::NormalisableRange<float> buttonRange { 0.0f, 1.0f, nullptr, nullptr, buttonSnap };

/** Set once the host is known to want gesture ends after the last change (read on every
    parameter gesture, set from prepareToPlay, so it is atomic). */
inline std::atomic<bool> DawSupportsSyncAutomation { false };
