/*
 * Turns a play position into a bar length and an RMS level into a meter height, keeping no state.
 */
#include "ui/style/ViewTransport.h"

namespace ViewTransport
{
double samplesPerBar (const juce::AudioPlayHead::PositionInfo& position, double sampleRate, double fallback) noexcept
{
    const auto signature = position.getTimeSignature();
    // Written as a negation so that a NaN rate takes the fallback too.
    if (! (sampleRate > 0.0) || ! signature.hasValue())
        return fallback;

    double secondsPerBeat = 0.5;
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
        secondsPerBeat = 60.0 / *bpm;

    int beatsPerBar = juce::jmin (20, signature->numerator);
    if (beatsPerBar < 3)
        beatsPerBar = 2;
    // 48000 Hz at 120 bpm in 4/4 gives 96000.
    return sampleRate * secondsPerBeat * beatsPerBar;
}

float levelToHeight (float rms) noexcept
{
    if (! (rms > 0.0f))
        return 0.0f;
    const float db = juce::jmax (20.0f * std::log10 (rms), -100.0f);
    // An RMS of 0.1 is -20 dB and gives about 0.67.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}
}   // namespace ViewTransport
