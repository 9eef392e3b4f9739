// The loop player's block: pad, cue and slice events become jumps, a looping player enters
// on the host's bar and wraps at its loop end, and every jump, wrap and stop is declicked.
#include "engine/SamplePlayer.h"
#include "engine/PeriodicWrap.h"
#include "engine/UnitSteps.h"
#include "framework/CustomPlayHead.h"


void SamplePlayer::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (clipBusyOrEmptyBlock (buffer))
        return;

    // Readers of the clip's audio hold this for the block; a busy clip gives a silent block.
    const juce::ScopedTryLock audioLock (clip->audioLock);
    if (! audioLock.isLocked())
    {
        // Another thread holds the clip for a moment (growing its room for the take).
        processWhileLoading (buffer);
        return;
    }

    BlockContext ctx;
    ctx.n = buffer.getNumSamples();
    ctx.bar = readHostBar();
    ctx.clipLength = getClipLength();
    ctx.loopStart = loopStart();
    ctx.loopEnd = loopEnd();
    ctx.looping = playMode.load() == 0;

    if (ctx.looping && ! ctx.bar.playing)
    {
        ctx.hostRolling = false;
        handlePadEvents (ctx);
        numBlockTriggers = 0; // a loop enters on the host's bar once it plays, not before
        applyStopRequest (ctx);
        releaseClearAfterFade (ctx);
        recordTake (ctx, buffer);
        // A take closed just before the host stopped becomes the loop all the same, so a
        // project saved or a loop stacked onto while the host stands finds it whole.
        if (ctx.clipLength > 0)
            continueAssembly (ctx);
        fadeOutWhileHostStopped (ctx, buffer);
        // A take closed in this block has had its first pass's audio faded out; the loop is
        // made whole from the next stopped block on.
        if (! isRecording.load())
            firstPass = false;
        return;
    }

    renderBuffer.clear (0, 0, ctx.n);
    renderBuffer.clear (1, 0, ctx.n);

    takeQueuedPlays();
    loopSlice (ctx);
    handlePadEvents (ctx);
    handleCueEvents (ctx);
    applyTriggerGain();
    // A loop's first pass sounds while its take records on to the close.
    ctx.sounding = isPlaying() || (firstPass && isRecording.load() && playState.load() == Playing);
    ctx.resumes = ctx.looping && ctx.sounding && ! soundedLastBlock.load();
    applyStopRequest (ctx);
    releaseClearAfterFade (ctx);
    openGateOnEntrance (ctx);
    recordTake (ctx, buffer);

    if (ctx.clipLength > 0)
    {
        fillRates (ctx);
        followHostTimeline (ctx);
        continueAssembly (ctx);
        render (ctx);
    }
    else
    {
        // An emptied clip still owes the tail of what it played before it went.
        juce::AudioBuffer<float> rendered (renderBuffer.getArrayOfWritePointers(), 2, ctx.n);
        fader.processFades (rendered);
    }
    // The samples the block just played end at the play position.
    stackOnto (ctx, buffer, exactPosition - ctx.advance, ctx.advance);
    if (! isRecording.load())
        firstPass = false;

    soundedLastBlock = ctx.sounding;
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, renderBuffer, c, 0, ctx.n);
}

void SamplePlayer::processWhileLoading (juce::AudioBuffer<float>& buffer) noexcept
{
    // A take lives in the record buffer, not the clip, and keeps the clock's time: a block it
    // missed would pull everything after it one block early against the bars.
    BlockContext ctx;
    ctx.n = buffer.getNumSamples();
    ctx.bar = readHostBar();
    ctx.clipLength = getClipLength();
    ctx.loopStart = loopStart();
    ctx.loopEnd = loopEnd();
    ctx.looping = playMode.load() == 0;
    ctx.hostRolling = ! ctx.looping || ctx.bar.playing;
    if (ctx.n > 0 && ctx.n <= renderBuffer.getNumSamples() && playHeadGiven.load() != nullptr)
    {
        recordTake (ctx, buffer);
        keepTimeUnheard (ctx);
    }
    buffer.clear();
}

void SamplePlayer::keepTimeUnheard (BlockContext& ctx) noexcept
{
    // Its first pass, or a jump this block's take step asked for, begins here all the same:
    // the loop is then heard again where it would be had it played on, not late by the
    // blocks it missed.
    if (! ctx.looping || ctx.clipLength <= 0 || ! ctx.bar.playing)
    {
        numBlockTriggers = 0; // a loop enters on the host's bar once it plays, not before
        return;
    }

    ctx.sounding = isPlaying() || (firstPass && isRecording.load() && playState.load() == Playing);
    double pos = readExactPosition();
    int from = 0;
    for (int i = 0; i < numBlockTriggers; ++i)
    {
        const auto& trigger = blockTriggers[(size_t) i];
        const int offset = juce::jlimit (0, ctx.n, (int) trigger.offset);
        if (offset < from)
            continue;
        pos = juce::jlimit (0.0, (double) ctx.clipLength, (double) trigger.position);
        from = offset;
        ctx.sounding = true;
        if (playState.exchange (Playing) != Playing)
            postChange();
    }
    numBlockTriggers = 0;

    if (ctx.sounding)
    {
        fillRates (ctx);
        double advance = ctx.advance;
        for (int i = 0; i < from; ++i)
            advance -= (double) rates.getUnchecked (i);
        pos += advance;

        const double loopLength = (double) ctx.loopEnd - ctx.loopStart;
        if (loopLength >= 1.0 && (pos >= ctx.loopEnd || pos < ctx.loopStart))
        {
            if (gateOpen.load() && ! armed.load())
            {
                // A disarmed loop ends at its loop end, heard or not.
                gateOpen = false;
                playState = Stopped;
                postChange();
            }
            pos = ctx.loopStart + floorMod (pos - ctx.loopStart, loopLength);
        }
        exactPosition = pos;
        playPosition = (float) pos;
    }

    // Nothing sounded: a loop heard again comes in through the fader, and the tails the fader
    // held have passed unheard.
    soundedLastBlock = false;
    juce::AudioBuffer<float> unheard (renderBuffer.getArrayOfWritePointers(), 2, ctx.n);
    unheard.clear();
    fader.processFades (unheard);
    unheard.clear();
    if (! isRecording.load())
        firstPass = false;
}

void SamplePlayer::fadeOutWhileHostStopped (BlockContext& ctx, juce::AudioBuffer<float>& buffer) noexcept
{
    // The player keeps its state and follows the host's bar when it starts again; only the
    // sound stops, as a tail to silence rather than a cut.
    renderBuffer.clear (0, 0, ctx.n);
    renderBuffer.clear (1, 0, ctx.n);

    if (soundedLastBlock.exchange (false) && ctx.clipLength > 0)
    {
        const double pos = readExactPosition();
        sizeRates (juce::jmax (1, ctx.n));
        rates.setUnchecked (0, rateRamp.getCurrentValue());
        declickJump (ctx, pos, pos, 0, true);
    }

    juce::AudioBuffer<float> rendered (renderBuffer.getArrayOfWritePointers(), 2, ctx.n);
    fader.processFades (rendered);

    buffer.clear();
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, renderBuffer, c, 0, ctx.n);
}

bool SamplePlayer::clipBusyOrEmptyBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (clip->isLoading.load() || clip->isThreadRunning() || n == 0 || n > renderBuffer.getNumSamples()
        || playHeadGiven.load() == nullptr)
    {
        // The player's output is its rendered audio or silence, never its input.
        buffer.clear();
        return true;
    }

    if (volumeDirty.exchange (false))
        outNode.calculateCurrentVolume();
    return false;
}

void SamplePlayer::takeQueuedPlays() noexcept
{
    const int ready = triggerFifo.getNumReady();
    const auto scope = triggerFifo.read (ready);
    for (int i = 0; i < scope.blockSize1; ++i)
        queueTrigger (triggerFifoData[(size_t) (scope.startIndex1 + i)].position, 0, 1.0f);
    for (int i = 0; i < scope.blockSize2; ++i)
        queueTrigger (triggerFifoData[(size_t) (scope.startIndex2 + i)].position, 0, 1.0f);
}

void SamplePlayer::queueTrigger (float position, int offset, float gain, bool declick, bool crossfade) noexcept
{
    if (numBlockTriggers < maxBlockTriggers)
        blockTriggers[(size_t) numBlockTriggers++] = { position, (float) offset, gain, declick, crossfade };
}

void SamplePlayer::loopSlice (BlockContext& ctx) noexcept
{
    if (! isPlaying())
        return;

    if (valueOf (sliceTriggerParam) <= 0.0f)
    {
        sliceAnchor = -1.0f;
        return;
    }

    if (sliceAnchor < 0.0f)
        sliceAnchor = playPosition.load();

    const double sliceLength = ctx.bar.sampleRate * valueOf (sliceLengthParam) * 240.0 / ctx.bar.bpm;
    double p = playPosition.load();
    for (int i = 0; i < ctx.n; ++i)
    {
        if (p < sliceAnchor || p >= sliceAnchor + sliceLength)
        {
            queueTrigger (sliceAnchor, i, 1.0f);
            p = sliceAnchor;
        }
        p += 1.0;
    }
}

void SamplePlayer::handlePadEvents (BlockContext& ctx) noexcept
{
    const auto now = juce::Time::getMillisecondCounter();
    const int mode = playMode.load();

    for (int which : { (int) playParam, (int) launchParam })
    {
        auto* vo = param (which).getValueObject();
        if (! vo->hasRealTimePoints.load (std::memory_order_acquire))
            continue;
        const juce::ScopedTryLock sl (vo->realTimeLock);
        if (! sl.isLocked())
            continue; // a writer holds it for a moment; its points wait for the next block

        for (const auto& point : vo->realTimePoints)
        {
            const float v = point.value;
            const auto t = (int) point.time;

            if (mode == 0 && v > 0.0f && now - lastPressTime <= 299 && getClipLength() > 0 && ! isRecording.load())
            {
                // A double press stacks onto the loop, or stops stacking. Its first press
                // switched the loop on or off: that is undone, the loop plays on as it was.
                lastPressTime = now;
                armed = ! armed.load();
                const bool s = ! isStacking.load();
                param (recordParam).updateValue (s ? 1.0f : 0.0f, true, 0.0);
                setStacking (s, true);
                volumeDirty = true;
                continue;
            }
            lastPressTime = now;

            if (v == 0.0f)
            {
                if (mode == 2)
                    ctx.stopAfterEvents = true;
                continue;
            }

            if (isRecording.load() && isStacking.load())
            {
                isRecording = false;
                isStacking = false;
                volumeDirty = true;
                continue;
            }
            if (isRecording.load())
            {
                triggerStopRecording();
                continue;
            }
            if (ctx.clipLength <= 0)
            {
                if (armToRec)
                    recordNewClip();
                continue;
            }
            if (isStacking.load())
            {
                setStacking (false, true);
                continue;
            }

            if (mode == 0)
            {
                armed = ! armed.load();
                volumeDirty = true;
                if (armed.load())
                {
                    messageThreadWork->focusAsked = true;
                    messageThreadWork->requestDeferredWork();
                }
                else if (entranceType.load() == 0)
                {
                    stopRequested = true;
                }
                continue;
            }

            if (ctx.bar.isLongClip (ctx.clipLength) && isPlaying())
            {
                stopRequested = true;
                continue;
            }

            const float start = juce::jmax (0.0f, playPoints[0].load()) * (float) ctx.clipLength;
            queueTrigger (t < 0 ? start - (float) t : start, juce::jmax (t, 0), v);
            messageThreadWork->focusAsked = true;
            messageThreadWork->requestDeferredWork();
            ctx.stopAfterEvents = false;
        }
        vo->realTimePoints.clearQuick();
        vo->hasRealTimePoints.store (false, std::memory_order_relaxed);
    }

    // Holding a looping pad for two seconds clears it, once: the clear lets go of "Launch".
    auto* launch = param (launchParam).getValueObject();
    const auto held = now - launch->lastChangeMs.load();
    if (mode == 0 && launch->value.load() != 0.0f && held > 2000 && held < 2500)
    {
        if (isLoading())
            param (launchParam).updateValue (0.0f, false, 0.0);
        else
            clear();
    }

    if (ctx.stopAfterEvents)
        stopRequested = true;
}

void SamplePlayer::handleCueEvents (BlockContext& ctx) noexcept
{
    for (int k = 0; k < numCues; ++k)
    {
        auto& cueParam = param (firstCueParam + k);
        auto* vo = cueParam.getValueObject();
        if (! vo->hasRealTimePoints.load (std::memory_order_acquire))
            continue;
        const juce::ScopedTryLock sl (vo->realTimeLock);
        if (! sl.isLocked())
            continue;

        bool stopAfter = false;
        for (const auto& point : vo->realTimePoints)
        {
            const float v = point.value;
            // A value the host also sees reaches the transport adaptor, which jumps; only
            // presses the host never saw (pressed and let go within a block) jump from here.
            if (v == cueParam.getValue())
                continue;
            const float cue = playPoints[(size_t) k].load();

            if (cue < 0.0f)
            {
                // An empty cue learns the current place on a full press while playing.
                if (v == 1.0f && isPlaying() && ctx.clipLength > 0)
                {
                    playPoints[(size_t) k] = juce::jmin (1.0f, playPosition.load() / (float) ctx.clipLength);
                    postChange();
                }
                continue;
            }

            const auto c = (float) (int) (cue * (float) ctx.clipLength);
            const int o = (int) point.time;
            if (o < -10000)
                continue;

            if (v != 0.0f)
            {
                queueTrigger (o < 0 ? c - (float) o : c, juce::jmax (o, 0), v);
                stopAfter = false;
            }
            else if (playMode.load() == 2)
            {
                stopAfter = true;
            }
        }
        vo->realTimePoints.clearQuick();
        vo->hasRealTimePoints.store (false, std::memory_order_relaxed);
        if (stopAfter)
            stopRequested = true;
    }
    juce::ignoreUnused (ctx);
}

void SamplePlayer::applyTriggerGain() noexcept
{
    const int mode = playMode.load();
    const int length = getClipLength();
    if (numBlockTriggers == 0 || (mode != 1 && mode != 2) || length <= 0 || readHostBar().isLongClip (length))
        return;

    float g = 0.0f;
    for (int i = 0; i < numBlockTriggers; ++i)
    {
        const float gain = blockTriggers[(size_t) i].gain;
        if (gain == 0.0f && mode == 2)
        {
            gateOpen = false;
            envelope.releaseFromCurrentLevel();
            g = 0.0f;
        }
        else if (gain != 0.0f)
        {
            g = gain;
        }
    }

    if (g != 0.0f)
    {
        // Velocity shapes the level over 80 dB, steeper at the top.
        const float x = juce::jmin (1.0f, std::pow (g, 0.2f));
        const float dB = 80.0f * x - 80.0f;
        velocityGain = dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
    }
    outNode.trim = velocityGain.load();
    outNode.calculateCurrentVolume();
}

void SamplePlayer::applyStopRequest (BlockContext& ctx) noexcept
{
    if (! stopRequested.exchange (false))
        return;

    if (ctx.sounding)
    {
        const double pos = readExactPosition();
        sizeRates (juce::jmax (1, ctx.n));
        rates.setUnchecked (0, rateRamp.getCurrentValue());
        declickJump (ctx, pos, pos, 0, true);
    }
    ctx.sounding = false;
    numBlockTriggers = 0;
    if (playState.exchange (Stopped) != Stopped)
        postChange();
    envelope.releaseFromCurrentLevel();
}

void SamplePlayer::releaseClearAfterFade (const BlockContext& ctx) noexcept
{
    // The clear set its stop before this flag, so seeing the flag means the stop has been
    // taken, now or in an earlier block: the fade's tail is in the fader's ring, which plays
    // it out whatever becomes of the clip.
    if (ctx.sounding || ! clearAfterFade.exchange (false))
        return;
    fadeBeforeClearDone = true;
    messageThreadWork->fadedForClear = true;
    messageThreadWork->requestDeferredWork();
}

void SamplePlayer::openGateOnEntrance (BlockContext& ctx) noexcept
{
    if (! ctx.looping || ctx.clipLength <= 0)
        return;

    if (launchAtHostPosition.exchange (false) && ! takeClosing.load())
    {
        // A loop just made from a take, or one that stacking woke: it plays from where the
        // host is in its bars.
        queueTrigger ((float) loopPhasePosition (ctx.bar.ppq, ctx.bar), 0, 1.0f);
        return;
    }

    if (gateOpen.load() && ! armed.load() && ctx.sounding)
    {
        ctx.stopAtWrap = true;
        return;
    }

    if (! armed.load() || gateOpen.load())
        return;

    int offset = 0;
    double ppqAtStart = ctx.bar.ppq;
    if (entranceType.load() != 0)
    {
        // The next entrance point at or after the block's start: the in point's place within
        // the bar, as the host counts samples.
        const double L = ctx.bar.barLength;
        const double measures = getLoopMeasures();
        const double in = (double) loopPointParams[0]->getValueObject()->value.load();
        double target = measures * in;
        target = (target - std::trunc (target)) * L;
        const double P = ctx.bar.barFraction * L;
        double wait = std::fmod (target - P + L, L);
        if (wait > L - 0.5)
            wait = 0.0;   // a boundary a fraction of a sample ago is this one
        if (wait >= (double) ctx.n)
            return;
        offset = (int) std::ceil (wait - 1.0e-6);
        ppqAtStart += (double) offset / ctx.bar.sampleRate * ctx.bar.bpm / 60.0;
    }

    gateOpen = true;
    resync();
    realignRequested = false; // the entrance below already lands on the host's place
    const double start = loopPhasePosition (ppqAtStart, ctx.bar);
    slipPosition = (float) start;
    queueTrigger ((float) start, offset, 1.0f);
    postChange();
}

void SamplePlayer::followHostTimeline (BlockContext& ctx) noexcept
{
    const auto jumps = sharedData->playHead.getJumpCount();
    const bool hostMoved = jumps != followedHostJumps;
    followedHostJumps = jumps;
    // The looper's own clock changes tempo without a jump; the loop follows it as it follows the host.
    const bool tempoMoved = followedTempo > 0.0 && ctx.bar.bpm != followedTempo;
    followedTempo = ctx.bar.bpm;
    const bool locked = valueOf (syncLockParam) != 0.0f && ! ctx.bar.isLongClip (ctx.clipLength);
    const bool hostJumped = (hostMoved || tempoMoved) && locked;
    if (realignRequested.exchange (false) || hostJumped)
    {
        realignPending = true;
        // The host's own jump crosses over smoothly; a resync asked for here keeps the
        // fader's quicker declick.
        realignCrossfades = hostJumped;
    }

    // A block that already jumps on purpose (a launch, a cue) has chosen its place.
    if (! ctx.looping || ! ctx.sounding || numBlockTriggers > 0)
    {
        realignPending = false;
        return;
    }

    if (ctx.resumes)
    {
        // The host rolls again after a stop faded the loop out: it comes back in through the
        // fader, from silence, at the host's place when it keeps time with the host.
        realignPending = false;
        ctx.sounding = false;
        queueTrigger (locked ? (float) loopPhasePosition (ctx.bar.ppq, ctx.bar) : (float) readExactPosition(), 0, 1.0f, true, true);
        return;
    }
    // On a new tempo the rate glides there first; the place is then taken from the host once.
    if (! realignPending || rateRamp.isSmoothing())
        return;
    realignPending = false;

    const double loopLength = (double) ctx.loopEnd - ctx.loopStart;
    if (loopLength < 1.0)
        return;
    const double target = loopPhasePosition (ctx.bar.ppq, ctx.bar);
    const double off = std::abs (offsetFromHost (ctx));
    // Within the host's own step the loop is where the host is: moving it would splice it.
    const double step = CustomPlayHead::hostStepQuarters * 60.0 / ctx.bar.bpm * ctx.bar.sampleRate
                        * juce::jmax (1.0, (double) std::abs (rateRamp.getTargetValue()));
    if (off <= step)
        return;
    // What a glide to a new tempo leaves between the loop and the host is made up by gliding
    // on, a little faster or slower for a moment: a jump's crossfade between two places of the
    // loop would be heard as a click or a dip.
    if (off <= catchUpReach * ctx.bar.sampleRate && followsLockedTempo())
        catchingUp = true;
    else
        queueTrigger ((float) target, 0, 1.0f, true, realignCrossfades);
}

double SamplePlayer::offsetFromHost (const BlockContext& ctx) noexcept
{
    const double loopLength = (double) ctx.loopEnd - ctx.loopStart;
    const double target = loopPhasePosition (ctx.bar.ppq, ctx.bar);
    return floorMod (target - readExactPosition() + 0.5 * loopLength, loopLength) - 0.5 * loopLength;
}

bool SamplePlayer::followsLockedTempo() const noexcept
{
    // "Speed" and "Freq" move a locked loop off the host's tempo on purpose.
    return valueOf (speedParam) == 0.0f && valueOf (freqParam) == 1.0f && rateRamp.getTargetValue() > 0.0f;
}

void SamplePlayer::addCatchUp (BlockContext& ctx) noexcept
{
    double wanted = 0.0;
    if (catchingUp)
    {
        const bool keeps = ctx.looping && ctx.sounding && numBlockTriggers == 0 && ctx.loopEnd - ctx.loopStart >= 1.0f
                           && valueOf (syncLockParam) != 0.0f && followsLockedTempo();
        const double off = keeps ? offsetFromHost (ctx) : 0.0;
        // Closing a tenth of the distance every tenth of a second, by at most a few percent
        // of the rate: the ear hears a glide, not a change of pitch.
        const double most = catchUpMost * (double) rateRamp.getTargetValue();
        wanted = juce::jlimit (-most, most, off / (catchUpTime * ctx.bar.sampleRate));
        if (! keeps || std::abs (off) < 0.5)
        {
            catchingUp = false;
            wanted = 0.0;
        }
    }
    if (catchUpRate == 0.0 && wanted == 0.0)
        return;

    // From the rate it added where the last block ended to the one it wants, sample by sample.
    auto* r = rates.getRawDataPointer();
    double added = 0.0;
    for (int i = 0; i < ctx.n; ++i)
    {
        const auto extra = (float) (catchUpRate + (wanted - catchUpRate) * (double) (i + 1) / (double) ctx.n);
        r[i] += extra;
        added += (double) extra;
    }
    catchUpRate = wanted;
    ctx.advance += added;
    ctx.unitRate = false;
}

void SamplePlayer::fillRates (BlockContext& ctx) noexcept
{
    sizeRates (ctx.n);
    if (numBlockTriggers == 0 && ! ctx.sounding)
        return;

    // A loop under "Sync Lock" follows the host's tempo as it is now, in double precision:
    // the "Tempo" knob's rounded value would let the loop drift off the bar.
    const bool locked = ctx.looping && valueOf (syncLockParam) != 0.0f && ! ctx.bar.isLongClip (ctx.clipLength);
    const double tempo = locked ? calculateSyncTempo() : (double) valueOf (tempoParam);
    const auto target = (float) (tempo * valueOf (freqParam) * std::pow (2.0f, valueOf (speedParam) / 12.0f));
    if (! juce::approximatelyEqual (target, rateRamp.getTargetValue()))
        rateRamp.setTargetValue (target);
    if (! rateRamp.isSmoothing())
    {
        // A steady rate: n equal floats sum exactly in double, so the product is the same sum.
        const float rate = rateRamp.getTargetValue();
        juce::FloatVectorOperations::fill (rates.getRawDataPointer(), rate, ctx.n);
        ctx.advance = (double) rate * (double) ctx.n;
        ctx.unitRate = rate == 1.0f;
    }
    else
    {
        ctx.advance = 0.0;
        ctx.unitRate = false;
        for (int i = 0; i < ctx.n; ++i)
        {
            rates.setUnchecked (i, rateRamp.getNextValue());
            ctx.advance += rates.getUnchecked (i);
        }
    }
    addCatchUp (ctx);
    smoothedRate.store (rateRamp.getCurrentValue() + (float) catchUpRate, std::memory_order_relaxed);
}

void SamplePlayer::render (BlockContext& ctx) noexcept
{
    const bool active = numBlockTriggers > 0 || ctx.sounding;
    juce::AudioBuffer<float> block (renderBuffer.getArrayOfWritePointers(), 2, ctx.n);

    if (active)
    {
        int segStart = 0;
        double pos = readExactPosition();

        for (int i = 0; i < numBlockTriggers; ++i)
        {
            const auto& trigger = blockTriggers[(size_t) i];
            const int offset = juce::jlimit (0, ctx.n, (int) trigger.offset);
            if (offset < segStart)
                continue;

            renderStretch (ctx, segStart, offset, pos);

            const double target = juce::jlimit (0.0, (double) ctx.clipLength, (double) trigger.position);
            if (trigger.declick)
                declickJump (ctx, ctx.sounding ? pos : -1.0, target, offset, false, trigger.crossfade);
            if (playState.exchange (Playing) != Playing)
                postChange();
            ctx.sounding = true;
            pos = target;
            segStart = offset;
            for (auto* r : { &resamplerL, &resamplerR })
                r->sampleIndexA = r->sampleIndexB = -1;
        }

        renderStretch (ctx, segStart, ctx.n, pos);
        exactPosition = pos;
        playPosition = (float) pos;
        numBlockTriggers = 0;
    }

    fader.processFades (block);
}

void SamplePlayer::renderStretch (BlockContext& ctx, int start, int end, double& pos) noexcept
{
    const double loopLength = (double) ctx.loopEnd - ctx.loopStart;
    const double upper = ctx.looping ? (double) ctx.loopEnd : (double) ctx.clipLength;
    const double lower = ctx.looping ? (double) ctx.loopStart : 0.0;

    while (start < end && ctx.sounding)
    {
        // How many samples stay inside the loop (or the clip) before the position leaves it.
        int num = 0;
        double p = pos;
        bool leaves = false;
        if (ctx.unitRate)
        {
            leaves = walkUnitSteps (lower, upper, end - start, p, num);
        }
        else
        {
            while (start + num < end)
            {
                p += rates.getUnchecked (start + num);
                ++num;
                if (p >= upper || p < lower)
                {
                    leaves = true;
                    break;
                }
            }
        }

        readClip (pos, start, num);
        pos = p;
        start += num;

        if (! leaves)
            break;

        if (! ctx.looping || ctx.stopAtWrap || loopLength < 1.0)
        {
            // A triggered player ends at its clip's end; a disarmed loop at its loop end.
            declickJump (ctx, pos, pos, start, true);
            ctx.sounding = false;
            ctx.stopAtWrap = false;
            gateOpen = false;
            playState = Stopped;
            postChange();
            break;
        }

        // By whole loops at once: at a rate above the loop's length one step passes several.
        const double wrapped = ctx.loopStart + floorMod (pos - ctx.loopStart, loopLength);
        declickJump (ctx, pos, wrapped, start, false);
        pos = wrapped;
    }
}

void SamplePlayer::readClip (double from, int start, int num) noexcept
{
    if (num <= 0)
        return;

    // juce::Array frees storage when it shrinks by resize; clearQuick keeps it.
    stretchRates.clearQuick();
    stretchRates.addArray (rates.begin() + start, num);

    const int length = clip->buffer.getNumSamples();
    const int numChannels = clip->buffer.getNumChannels();
    const auto first = (float) from;
    float* out[2] = { renderBuffer.getWritePointer (0) + start, renderBuffer.getWritePointer (1) + start };
    SimpleResampler* resamplers[2] = { &resamplerL, &resamplerR };
    // At unity rate there is neither aliasing nor imaging to filter, and the smoothing
    // filters would ring at every jump's step, which the declick could not match.
    const bool filter = std::abs (stretchRates.getUnchecked (0) - 1.0f) > 1.0e-3f;
    for (int c = 0; c < 2; ++c)
    {
        auto& r = *resamplers[c];
        r.filterEnabled = filter;
        r.readPosition = stretchRates.getUnchecked (0) > 0.0f ? (int) std::ceil (first) : (int) std::floor (first);
        r.resample (out[c], clip->buffer.getReadPointer (juce::jmin (c, numChannels - 1)), length, first, stretchRates);
    }
}

void SamplePlayer::declickJump (BlockContext& ctx, double oldPos, double newPos, int offset, bool toSilence, bool crossfade) noexcept
{
    // The fader's tail carries the difference between the old material going on and the new
    // material: the output starts where the old one was and settles onto the new, so a seam
    // that already matches leaves the audio exactly as it is.
    const int length = clip->buffer.getNumSamples();
    const int numChannels = clip->buffer.getNumChannels();
    if (length <= 0 || numChannels <= 0)
        return;

    const float rate = rates.size() > 0 ? rates.getUnchecked (juce::jlimit (0, rates.size() - 1, offset)) : 1.0f;
    const double loopLength = (double) ctx.loopEnd - ctx.loopStart;

    const auto readAt = [&] (int channel, double p) -> float
    {
        if (ctx.looping && loopLength >= 1.0)
        {
            // Past the clip's end a loop goes on from its start.
            if (p >= (double) length || p < 0.0)
                p = ctx.loopStart + floorMod (p - ctx.loopStart, loopLength);
        }
        p = juce::jlimit (0.0, (double) (length - 1), p);
        const auto* src = clip->buffer.getReadPointer (juce::jmin (channel, numChannels - 1));
        const int i0 = (int) p;
        const int i1 = juce::jmin (i0 + 1, length - 1);
        const auto t = (float) (p - i0);
        return src[i0] + t * (src[i1] - src[i0]);
    };

    const auto readNew = [&] (int channel, double step) -> float
    {
        double q = newPos + step;
        if (ctx.looping && loopLength >= 1.0 && q >= ctx.loopEnd)
            q -= loopLength;
        return readAt (channel, q);
    };

    if (toSilence || crossfade)
    {
        // A fade to silence, or a crossfade, starts flat and ends flat (a raised cosine over
        // the fade), so it never steps faster than the music on either side; the fader's own
        // tails fall in decibels, steepest at their start, and its fade-in rises steepest at
        // its end. The new material plays on at its level under the tail.
        const int count = juce::jmin (fadeLength, (int) stopGains.size(), jumpScratch.getNumSamples());
        for (int c = 0; c < 2; ++c)
        {
            auto* tail = jumpScratch.getWritePointer (c);
            for (int k = 0; k < count; ++k)
            {
                const double step = (double) k * rate;
                const float oldValue = oldPos >= 0.0 ? readAt (c, oldPos + step) : 0.0f;
                const float newValue = toSilence ? 0.0f : readNew (c, step);
                tail[k] = (oldValue - newValue) * stopGains[(size_t) k];
            }
        }
        fader.addShapedTail (jumpScratch, count, offset, toSilence);
        return;
    }

    for (int c = 0; c < 2; ++c)
    {
        auto* tail = jumpScratch.getWritePointer (c);
        for (int k = 0; k < fadeLength; ++k)
        {
            const double step = (double) k * rate;
            const float oldValue = oldPos >= 0.0 ? readAt (c, oldPos + step) : 0.0f;
            tail[k + 2] = oldValue - readNew (c, step);
        }
        tail[0] = tail[1] = tail[2];
        tail[fadeLength + 2] = tail[fadeLength + 3] = tail[fadeLength + 1];
    }

    fader.addFade (1.0, jumpScratch, 1.0f, 0.0f, offset);
}

void SamplePlayer::sizeRates (int n) noexcept
{
    if (rates.size() == n)
        return;
    rates.clearQuick();
    rates.insertMultiple (0, 1.0f, n);
}

double SamplePlayer::readExactPosition() noexcept
{
    // Another thread that moved the shared position (a clear) wins over our own.
    if ((float) exactPosition != playPosition.load())
        exactPosition = playPosition.load();
    return exactPosition;
}

float SamplePlayer::getStackKeep() const noexcept
{
    const float d = valueOf (stackDecayParam);
    return std::isfinite (d) ? juce::jlimit (0.0f, 1.0f, d) : 1.0f;
}
