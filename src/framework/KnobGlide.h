#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <utility>

/** A knob's value gliding linearly to where the knob is, so that a knob thrown from one end to
    the other neither clicks nor outruns a dynamics stage behind it. Audio-thread state. */
namespace KnobGlide
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** How long a glide from one setting to the next takes. */
constexpr double glideSeconds = 0.2;

/** The glide's length in samples at a rate. */
inline int lengthFor (double sampleRate) noexcept { return (int) std::floor (glideSeconds * sampleRate); }

/** Sets the glide's length for the rate and starts it at value, instead of gliding in from
    silence. While preparing. */
inline void start (Ramp& ramp, double sampleRate, float value) noexcept
{
    ramp.reset (lengthFor (sampleRate));
    ramp.setCurrentAndTargetValue (value);
}

/** While preparing: holds the ramp where it is with no length, so the first block ramps across
    itself from there, as one block's ramp always did; `pending` keeps the glide's length in
    samples for firstBlockDone to give it. */
inline void holdForFirstBlock (Ramp& ramp, int glideLength, int& pending) noexcept
{
    const float now = ramp.getCurrentValue();
    ramp.reset (0);
    ramp.setCurrentAndTargetValue (now);
    pending = glideLength;
}

/** Audio thread, after each step: once the first block since preparing has passed, the ramp
    takes the glide length kept for it. */
inline void firstBlockDone (Ramp& ramp, int& pending) noexcept
{
    if (pending > 0)
    {
        ramp.reset (pending);
        pending = 0;
    }
}

/** Audio thread: aims the ramp at target (a change within rounding is none) and moves it on by
    n samples; gives its values at the block's start and at its end. */
inline std::pair<float, float> step (Ramp& ramp, float target, int n) noexcept
{
    // Read first: a ramp without a length jumps to its target, across this block.
    const float from = ramp.getCurrentValue();
    if (std::abs (target - ramp.getTargetValue()) > std::numeric_limits<float>::epsilon() * juce::jmax (1.0f, std::abs (target)))
        ramp.setTargetValue (target);
    return { from, ramp.skip (n) };
}

/** Audio thread: steps the ramp by the block and multiplies the first `channels` channels by it;
    with leaveAudio only the ramp moves. A steady gain is one multiplication, a gain of 1 none. */
inline void applyGain (Ramp& ramp, float target, juce::AudioBuffer<float>& buffer, int channels, bool leaveAudio = false) noexcept
{
    const int n = buffer.getNumSamples();
    const auto [from, to] = step (ramp, target, n);
    if (leaveAudio || (from == 1.0f && to == 1.0f))
        return;
    for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
    {
        if (from == to)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), from, n);
        else
            buffer.applyGainRamp (c, 0, n, from, to);
    }
}
}   // namespace KnobGlide
