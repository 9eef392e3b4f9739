/*
 * Holds the lock-guarded override of the factory preset folder, and the conversions that the
 * parameter ranges in globals.h call for mel-axis positions and on/off buttons.
 */
#include "framework/globals.h"

namespace
{
juce::CriticalSection factoryOverrideLock;
juce::File factoryOverride;   // guarded by factoryOverrideLock
}   // namespace

juce::File getFactoryPresetDir()
{
    const juce::ScopedLock sl (factoryOverrideLock);
    return factoryOverride == juce::File() ? factoryPresetDir : factoryOverride;
}

void setFactoryPresetDirForTests (const juce::File& folder)
{
    const juce::ScopedLock sl (factoryOverrideLock);
    factoryOverride = folder;
}

float convertSpectrumNormalized_Mel (float, float, float frequency)
{
    const double m = hzToMel ((double) frequency);
    // 20 Hz gives 0 and 20000 Hz gives 1; the clamp keeps a negative base out of the power below.
    const float position = juce::jlimit (0.0f, 1.0f, (float) ((m - minMel) / (maxMel - minMel)));
    return melSkew != 1.0f ? std::pow (position, melSkew) : position;
}

float convertSpectrumFullRange_Mel (float, float, float proportion)
{
    proportion = juce::jlimit (0.0f, 1.0f, proportion);
    // Undoes the skew with the inverse exponent, so 0.5 leads back to about 800 Hz.
    if (melSkew != 1.0f)
        proportion = std::pow (proportion, 1.0f / melSkew);
    const double m = minMel + (maxMel - minMel) * (double) proportion;
    return (float) ((std::pow (10.0, m / 2595.0) - 1.0) * 700.0);
}

float buttonSnap (float, float, float value)
{
    return value >= 0.5f ? 1.0f : 0.0f;
}
