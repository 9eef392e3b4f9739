// What pads, launch buttons and the waveform view ask of a player many times a second.
#include "engine/SamplePlayer.h"

bool SamplePlayer::isPlaying() const noexcept
{
    // A take being recorded or folded is not played.
    return getClipLength() > 0 && ! isRecording.load() && ! takeClosing.load() && playState.load() == Playing;
}

bool SamplePlayer::isDownloading() { return apiAdaptor.isDownloading(); }

void SamplePlayer::setSyncedLength (float measures)
{
    if (measures == 0.0f || playHeadGiven.load() == nullptr)
        return;

    auto& m = param (measureLengthParam);
    m.updateValue (m.convertTo0to1 (measures), true, 0.0);

    if (valueOf (syncLockParam) != 0.0f && ! isLoading() && ! isSaving())
        resync();
}

float SamplePlayer::getCachedRMS (int position, int resolution, int channel)
{
    if (clip == nullptr || clip->isLoading.load() || resolution <= 0)
        return 0.0f;

    // The loader rebuilds the cache under the clip's lock as a load ends: the check, a rebuild
    // here and the read all hold it too, so the two threads never size the points at once.
    const juce::ScopedLock sl (clip->lock);
    const auto R = (float) resolution;
    if (clip->cacheResolution == 0.0f || clip->cacheResolution > R)
    {
        clip->buildCachedArray (R);
        clip->cacheResolution = R;
    }
    const float r = clip->cacheResolution;

    if (position < 0 || position > clip->getNumSamples())
        return 0.0f;
    if (r != R)
        position -= position % resolution;

    const float n = R / r + 3.0f;
    if (n <= 0.0f)
        return 0.0f;

    const auto s = (double) ((float) position / r);
    const int numPoints = clip->cachedLevelsLeft.size();
    float sum = 0.0f;
    for (int j = 0; (float) j < n; ++j)
    {
        const int i = (int) (s + j);
        if (i >= numPoints)
            continue;
        const float left = clip->cachedLevelsLeft.getUnchecked (i);
        const float right = i < clip->cachedLevelsRight.size() ? clip->cachedLevelsRight.getUnchecked (i) : 0.0f;
        sum += channel == 0 ? left / n : channel == 1 ? right / n : (left + right) / (2.0f * n);
    }
    return sum;
}

juce::Colour SamplePlayer::getStateColour()
{
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto background = laf.findColour (10000);
    const auto surface = laf.findColour (10001);
    auto c = background;

    if (isRecording.load() || isStacking.load())
        c = c.interpolatedWith (juce::Colours::red, 0.66f);
    else if (isPlaying() && (float) getClipLength() > playPosition.load())
        c = (playMode.load() == 0 ? juce::Colours::yellowgreen : juce::Colours::green)
                .withBrightness ((float) (0.2 + 0.3 * (double) outNode.getOutputLevel (-1)));
    // The length first: every pad asks on every frame, and the file's check is a system call.
    else if (! clip->isThreadRunning() && (getClipLength() > 0 || clip->getFile().existsAsFile()))
        c = c.interpolatedWith (surface, 0.66f);
    else if (isLoading() || isSaving())
        c = c.interpolatedWith (juce::Colours::orange, 0.66f);
    else if (isDownloading())
        c = c.interpolatedWith (juce::Colours::skyblue, 0.66f);

    if (isFocused())
        c = c.withMultipliedBrightness (2.0f).withRotatedHue (0.08f);

    return c.interpolatedWith (surface.withBrightness (0.5f), 0.33f);
}
