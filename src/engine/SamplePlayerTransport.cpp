// Preparation, play mode, play starts and tempo sync of the loop player.
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "engine/PeriodicWrap.h"

namespace
{
constexpr double defaultRate = 44100.0;
constexpr double defaultBpm = 120.0;
constexpr int defaultBeatsPerBar = 4;
/** How long a clear waits for the audio thread to take its fade: a few blocks of any host. */
constexpr int clearFadeWaitMs = 250;
}   // namespace

SamplePlayer::HostBar SamplePlayer::readHostBar() const noexcept
{
    HostBar bar;
    const auto info = sharedData->playHead.getPositionInfo();

    // The player's own prepared rate is what it renders at; the shared one stands in before that.
    const double ownRate = getSampleRate();
    const double sharedRate = sharedData->currentSampleRate.load();
    bar.sampleRate = ownRate > 0.0 ? ownRate : (sharedRate > 0.0 && std::isfinite (sharedRate) ? sharedRate : defaultRate);

    // A tempo of 0 or NaN never divides: the last valid tempo carries on.
    if (const auto bpm = info.getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        lastValidBpm.store (*bpm);
    bar.bpm = lastValidBpm.load();

    // The host counts in quarter notes: a bar of 6/8 is three of them.
    bar.quartersPerBar = defaultBeatsPerBar;
    if (const auto sig = info.getTimeSignature())
        bar.quartersPerBar = juce::jlimit (2, 20, sig->numerator) * 4.0 / juce::jlimit (1, 32, sig->denominator);

    bar.barLength = std::floor (bar.sampleRate * 60.0 / bar.bpm * bar.quartersPerBar);

    // Where this block begins: a clock that runs by itself has counted the block already.
    const double ppq = info.getPpqPosition().hasValue() ? sharedData->playHead.getBlockStartPpq() : 0.0;
    bar.ppq = std::isfinite (ppq) ? ppq : 0.0;
    // A count-in before bar one lies on the same bars as the song: beat -1 is the last of the bar before it.
    const double f = floorMod (bar.ppq, bar.quartersPerBar) / bar.quartersPerBar;
    bar.barFraction = f >= 0.0 && f < 1.0 ? f : 0.0;
    bar.playing = info.getIsPlaying();
    return bar;
}

double SamplePlayer::getLoopMeasures() const noexcept
{
    // The knob's value comes back through a skewed range a few millionths off; a loop of
    // 1.00001 bars would drift a sample off the host's bar every bar.
    const double m = juce::jlimit (0.125, 32.0, (double) valueOf (measureLengthParam));
    const double musical = std::round (m * 64.0) / 64.0;
    return std::abs (m - musical) < 1.0e-3 ? musical : m;
}

float SamplePlayer::loopStart() const noexcept
{
    // Points that enclose nothing (a fresh take sets both to where it continues) loop the
    // whole clip; the in point is then only where the loop enters.
    const int length = getClipLength();
    const float in = juce::jlimit (0.0f, 1.0f, loopPointParams[0]->getValueObject()->value.load());
    const float out = juce::jlimit (0.0f, 1.0f, loopPointParams[1]->getValueObject()->value.load());
    return std::floor (out * (float) length) > std::floor (in * (float) length) ? std::floor (in * (float) length) : 0.0f;
}

float SamplePlayer::loopEnd() const noexcept
{
    const int length = getClipLength();
    const float in = juce::jlimit (0.0f, 1.0f, loopPointParams[0]->getValueObject()->value.load());
    const float out = juce::jlimit (0.0f, 1.0f, loopPointParams[1]->getValueObject()->value.load());
    const float end = std::floor (out * (float) length);
    return end > std::floor (in * (float) length) ? end : (float) length;
}

double SamplePlayer::loopPhasePosition (double ppq, const HostBar& bar) const noexcept
{
    const double measures = getLoopMeasures();
    const double bars = ppq / bar.quartersPerBar;
    double phase = floorMod (bars, measures) / measures;
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
    const double start = loopStart();
    return start + phase * ((double) loopEnd() - start);
}

//==============================================================================
void SamplePlayer::prepareToPlay_internal (double sampleRate, int samplesPerBlock)
{
    const double rate = sampleRate > 0.0 ? sampleRate : defaultRate;
    const int block = juce::jmax (1, samplesPerBlock);
    preparedBlock = block;

    rateRamp.reset (rate, 0.05);
    rateRamp.setCurrentAndTargetValue (rateRamp.getTargetValue());

    envelope.sampleRate = (float) (int) rate;
    envelope.refreshAllParams();

    renderBuffer.setSize (2, block, false, true, false);
    renderBuffer.clear();

    rates.ensureStorageAllocated (10 * block);
    rates.resize (block);
    stretchRates.ensureStorageAllocated (4 * block);
    stretchRates.resize (block);

    fadeLength = juce::jmax (1, (int) (rate / 100.0));
    fader.setFadeLength (fadeLength, block);
    stopGains.resize ((size_t) fadeLength);
    for (int k = 0; k < fadeLength; ++k)
        stopGains[(size_t) k] = 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) k / (float) fadeLength));
    // Two leading samples: the fader skips the first two of a source.
    jumpScratch.setSize (2, fadeLength + 4, false, true, false);

    // Designing the unity-rate filters here keeps their allocation off the audio thread.
    for (auto* r : { &resamplerL, &resamplerR })
    {
        r->refreshCoefficients (1.0f);
        r->reset();
    }

    const auto file = clip->getFile();
    if (file.existsAsFile() && (double) clip->sampleRate.load() != rate)
    {
        clip->sampleRate = (float) rate;
        clip->clear();
        clip->loadFileToClip (file);
    }
    else
    {
        clip->sampleRate = (float) rate;
    }
}

void SamplePlayer::play (int position, float, bool)
{
    const bool startsAtHostPosition = position == -1 && playMode.load() == 0 && valueOf (syncLockParam) != 0.0f
                                      && ! readHostBar().isLongClip (getClipLength());
    if (position == -1)
        position = (int) (juce::jmax (0.0f, playPoints[0].load()) * (float) getClipLength());

    if (getClipLength() <= 0 || clip->isThreadRunning())
        return;

    velocityGain = 1.0f;
    outNode.trim = 1.0f;
    volumeDirty = true;

    // A loop that keeps time with the host starts where the host is in its bars, on the audio
    // thread's next block, rather than at its first cue and then being moved there.
    if (startsAtHostPosition)
    {
        launchAtHostPosition = true;
        return;
    }

    // Single producer (this thread), single consumer (the audio thread): the FIFO's indices
    // are the only shared state, and a slot is read only after its write was published.
    const auto scope = triggerFifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 1)
    {
        const int slot = scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2;
        triggerFifoData[(size_t) slot] = { (float) position, 0.0f, 1.0f };
    }

    if (valueOf (syncPositionParam) == 0.0f && valueOf (syncLockParam) == 0.0f)
        slipPosition = (float) position;
}

void SamplePlayer::setLooping (bool on)
{
    if ((playMode.load() == 0) == on)
        return;

    playMode = on ? 0 : 1;
    outNode.trim = 1.0f;
    volumeDirty = true;

    if (! on && valueOf (syncLockParam) != 0.0f && isPlaying())
        param (tempoParam).setParamValue ((float) calculateSyncTempo());
}

void SamplePlayer::refreshMode()
{
    const double rate = readHostBar().sampleRate;

    if ((double) getClipLength() / rate > 60.0)
    {
        playMode = 3;
    }
    else if (playMode.load() == 0)
    {
        envelope.decaySustainEnabled = false;
        envelope.sendChangeMessage();
    }
    else
    {
        playMode = playMode.load() == 3 ? 1 : playMode.load();
        envelope.decaySustainEnabled = true;
        envelope.sendChangeMessage();
        for (auto* time : { &param (attackParam), &param (releaseParam) })
        {
            auto* vo = time->getValueObject();
            vo->setBeatQuant (BeatQuantizations::none);
            auto& props = vo->getActiveProps();
            props.fullRange.start = props.currentRange.start = 0.1f;
            props.fullRange.end = props.currentRange.end = 6000.0f;
            time->setRange (0.1f, 6000.0f);
        }
    }

    if (valueOf (syncLockParam) != 0.0f && ! isScrubbing.load())
        resync();
}

double SamplePlayer::calculateSyncTempo() const noexcept
{
    const auto bar = readHostBar();
    const double hostTempo = bar.bpm;

    if (playMode.load() == 3)
        return hostTempo / juce::jmax (1.0f, clipTempo.load());

    const int length = getClipLength();
    if (length <= 0 || playMode.load() != 0 || isRecording.load())
        return 1.0;

    const double barLength = bar.sampleRate * 60.0 / hostTempo * bar.quartersPerBar;
    const double measures = getLoopMeasures();
    return (double) length / (barLength * measures);
}

void SamplePlayer::resync() noexcept
{
    // The message thread and the audio thread may both ask; one resync at a time is enough.
    if (isLoading() || isSaving() || restoringScene.load() || resyncRunning.exchange (true))
        return;
    struct Done
    {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done { resyncRunning };

    param (resyncParam).updateValue (1.0f, true, 0.0);
    auto& freq = param (freqParam);
    freq.setParamValue (1.0f);
    auto& speed = param (speedParam);
    speed.setParamValue (0.0f);
    auto& pitch = param (pitchParam);
    pitch.setParamValue (0.0f);

    const int length = getClipLength();
    if (length <= 0 || isRecording.load() || playHeadGiven.load() == nullptr)
        return;

    const auto bar = readHostBar();
    double tempo = 1.0;
    if (bar.isLongClip (length))
        tempo = bar.bpm / juce::jmax (1.0f, clipTempo.load());
    else if (playMode.load() == 0)
        tempo = calculateSyncTempo();

    auto& t = param (tempoParam);
    t.setParamValue (juce::jlimit (0.125f, 8.0f, (float) tempo));

    if (playMode.load() == 0 && valueOf (syncLockParam) != 0.0f && ! bar.isLongClip (length))
    {
        slipPosition = (float) loopPhasePosition (bar.ppq, bar);
        // A playing loop jumps to the host's place in its bars in the next block.
        realignRequested = true;
    }
}

void SamplePlayer::stop() noexcept
{
    // The fade, the state and the envelope's release are the audio thread's (applyStopRequest),
    // which knows what is sounding.
    armed = false;
    gateOpen = false;
    isStacking = false;
    // A start still on its way (a loop just made from a take, a realignment) is called off.
    launchAtHostPosition = false;
    realignRequested = false;
    stopRequested = true;
}

void SamplePlayer::clear() noexcept
{
    stop();
    if (! DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        // Emptying the clip frees its audio and waits for a fold: not on the audio thread.
        messageThreadWork->clearAsked = true;
        messageThreadWork->requestDeferredWork();
        return;
    }

    if (holdClearForFade())
        return;
    emptyPlayer();
}

void SamplePlayer::cancelPendingClear() noexcept
{
    clearAfterFade = false;
    fadeBeforeClearDone = false;
}

void SamplePlayer::emptyPlayer()
{
    cancelPendingClear();
    if (metaTree.isValid())
        sendChangeMessage();
    param (launchParam).updateValue (0.0f, true, 0.0);
    armed = false;
    gateOpen = false;
    envelope.resetEnvelope();
    envelope.sendChangeMessage();
    clearMetaAndState();
    reset();

    for (auto [which, value] : { std::pair { (int) speedParam, 0.0f }, { (int) pitchParam, 0.0f }, { (int) tempoParam, 1.0f } })
        param (which).setParamValue (value);
    finishRequested = false;
    param (recordParam).updateValue (0.0f, true, 0.0);
    param (stackParam).updateValue (0.0f, true, 0.0);

    // A take being written, made into the clip or folded goes with the clip: its writer is
    // stopped and its fold cancelled before anything is emptied.
    dropTake();
    isStacking = false;
    clip->clear();
    playPosition = 0.0f;
    // The emptied player has nothing left to stop: its state is idle, not stopped.
    stopRequested = false;
    if (playState.exchange (Idle) != Idle)
        sendChangeMessage();
}

bool SamplePlayer::holdClearForFade()
{
    if (fadeBeforeClearDone.exchange (false) || ! soundedLastBlock.load() || playHeadGiven.load() == nullptr)
    {
        clearAfterFade = false;
        return false;
    }

    // What sounds fades out before the clip goes: stop() has asked the audio thread for the
    // fade, and that thread hands the clear back once it holds the tail. A host that stops
    // calling blocks meanwhile gets its clear after a short wait all the same.
    if (! clearAfterFade.exchange (true))
    {
        juce::WeakReference<SamplePlayer> self (this);
        juce::Timer::callAfterDelay (clearFadeWaitMs, [self] {
            if (auto* player = self.get(); player != nullptr && player->clearAfterFade.exchange (false))
            {
                player->fadeBeforeClearDone = true;
                player->clear();
            }
        });
    }
    return true;
}

void SamplePlayer::refreshState()
{
    const bool longClip = readHostBar().isLongClip (getClipLength());
    if (valueOf (syncLockParam) != 0.0f && (playMode.load() == 0 || longClip))
        for (int which : { (int) tempoParam, (int) pitchParam, (int) speedParam })
            param (which).setEnabled (false);
}

bool SamplePlayer::isLoaded()
{
    if (isRecording.load())
        return true;
    if (clip == nullptr || clip->isThreadRunning())
        return false;
    // Views ask every frame: the file system is asked only for a clip that holds nothing.
    return getClipLength() != 0 || clip->getFile().existsAsFile();
}
