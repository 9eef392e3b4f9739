#include "framework/CustomPlayHead.h"

CustomPlayHead::CustomPlayHead()
{
    position.setTimeSignature (TimeSignature { 4, 4 });
    position.setFrameRate (FrameRate().withBaseRate (30));
    position.setPpqPositionOfLastBarStart (0.0);
    position.setPpqPosition (0.0);
    position.setBpm (120.0);
    position.setIsPlaying (true);
    position.setIsRecording (false);
    position.setIsLooping (false);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return position;
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate)
{
    const auto samples = (juce::int64) ((float) position.getTimeInSamples().orFallback (0) + (float) numSamples);
    lastPpqPosition = position.getPpqPosition().orFallback (0.0);

    const float beatsPerSecond = position.getBpm().hasValue() ? (float) *position.getBpm() * 0.016666668f : 2.0f;
    // A rate of 0 would divide: the beat position then stays where it was.
    const float increment = sampleRate > 0.0f ? (1.0f / sampleRate) * beatsPerSecond * (float) numSamples : 0.0f;

    position.setPpqPosition (lastPpqPosition + (double) increment);
    position.setTimeInSamples (samples);
    position.setIsPlaying (true);

    if (sampleRate > 0.0f)
        position.setTimeInSeconds ((double) ((float) samples / sampleRate));
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto hostPosition = host->getPosition();
    if (! hostPosition.hasValue())
        return;

    if (const auto sig = hostPosition->getTimeSignature())
        position.setTimeSignature (*sig);

    position.setBpm (hostPosition->getBpm().orFallback (position.getBpm().orFallback (120.0)));

    lastPpqPosition = hostPosition->getPpqPosition().orFallback (lastPpqPosition);
    position.setPpqPosition (lastPpqPosition);
    position.setPpqPositionOfLastBarStart (hostPosition->getPpqPositionOfLastBarStart().orFallback (0.0));

    position.setFrameRate (hostPosition->getFrameRate());
    position.setTimeInSeconds (hostPosition->getTimeInSeconds());
    position.setTimeInSamples (hostPosition->getTimeInSamples());

    position.setIsPlaying (hostPosition->getIsPlaying());
    position.setIsRecording (hostPosition->getIsRecording());
    position.setIsLooping (hostPosition->getIsLooping());
}
