// Takes and overdubs: a take starts on an emptied clip, is written into the record buffer on
// the audio thread, closes on the bar, and the record helper turns it into a whole-bar loop.
#include "engine/SamplePlayer.h"

namespace
{
/** Room the record buffer keeps ahead of the writer, so a busy message thread never costs
    samples of a take. */
constexpr double recordLeadSeconds = 10.0;
}   // namespace

int SamplePlayer::readBarLength() const noexcept
{
    return juce::jmax (1, (int) readHostBar().barLength);
}

bool SamplePlayer::reserveTakeRoom (int from)
{
    if (! recordBuffer.reserve (from + (int) (readHostBar().sampleRate * recordLeadSeconds)))
        return false;
    // Room for the clip grows with the take's; a clip that already holds a loop keeps its own.
    return ! isRecording.load() || clip->growRoom (recordBuffer.getCapacity());
}

void SamplePlayer::haltTakeWriter()
{
    // The writer sets its flag before it looks at isRecording or assemblingTake, and we clear
    // each before we look at its flag. A block that still saw the take open may close it and
    // start its assembly, so the assembly is stopped once that block is out, and we wait
    // again for a block that saw the assembly going: after that none writes the take or
    // makes it into the clip.
    isRecording = false;
    waitForTakeWriter();
    assemblingTake = false;
    waitForTakeWriter();
}

void SamplePlayer::waitForTakeWriter() const
{
    // At most the rest of one block's take step.
    while (writingTake.load())
        juce::Thread::yield();
}

void SamplePlayer::stopTake()
{
    haltTakeWriter();
    recordHelper->cancelFold();
    takeClosing = false;
    closeRequested = false;
    finishRequested = false;
}

void SamplePlayer::dropTake()
{
    stopTake();
    recordStartPending = false;
    stackAfterTake = false;
    // A finished assembly's hand-over would build the views' levels from the take over the
    // new audio's.
    messageThreadWork->takeSettled = false;
    // A loop take that was asked to end on its bar has nothing left to end.
    auto pending = (int) RecordStopPending;
    playState.compare_exchange_strong (pending, (int) Stopped);
    releaseTakeBuffer();
}

void SamplePlayer::releaseTakeBuffer()
{
    const juce::ScopedLock sl (takeBufferLock);
    recordBuffer.release();
}

bool SamplePlayer::saveTakeBeingMade (const juce::File& target, juce::File& written)
{
    written = juce::File();
    juce::AudioBuffer<float> audio;
    int audioId = 0;
    {
        // The buffer is not freed while we read it; once the take closed, nothing writes it.
        const juce::ScopedLock sl (takeBufferLock);
        audioId = clip->getAudioId();
        // The audio thread sets either flag before it lets go of isRecording, and clears
        // assemblingTake only once the clip holds the whole loop.
        const bool assembling = assemblingTake.load();
        if (! assembling && ! takeClosing.load())
            return false;
        const auto take = assembling ? assemblyTake : closedTake;
        if (take.loopLength <= 0 || ! AudioClip::allocateSilence (audio, take.loopLength))
            return true;
        LoopRecordHelper::assemble (recordBuffer, take, audio);
    }
    if (clip->saveAudioAsFile (audio, target, audioId))
        written = target;
    return true;
}

//==============================================================================
void SamplePlayer::recordNewClip()
{
    if (! DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        // Emptying the clip and sizing the take's buffers allocate: not on the audio thread.
        messageThreadWork->takeAsked = true;
        messageThreadWork->requestDeferredWork();
        return;
    }

    if (! readyForTake())
        return;   // out of memory: no take starts, and the emptied player says so

    // Only now that every buffer is ready may the audio thread write; its first block fixes
    // where in the bar the take starts.
    startReadyTake (0);

    focus();
    gFocusedSampler = this;
    sendChangeMessage();
}

bool SamplePlayer::readyForTake()
{
    cancelPendingClear();
    stopTake();
    isStacking = false;
    clip->clear();
    releaseTakeBuffer();

    // The clip keeps as much room as the record buffer has, so the audio thread can make the
    // closed take the clip where it stands, without allocating or waiting for another thread.
    const int barLength = readBarLength();
    juce::AudioBuffer<float> silence;
    if (! reserveTakeRoom (2 * barLength) || ! AudioClip::allocateSilence (silence, barLength, recordBuffer.getCapacity()))
    {
        releaseTakeBuffer();
        return false;
    }
    clip->replaceAudio (silence, recordBuffer.getCapacity());

    param (measureLengthParam).setParamValue (1.0f);
    param (tempoParam).setParamValue (1.0f);
    param (speedParam).setParamValue (0.0f);
    param (pitchParam).setParamValue (0.0f);
    return true;
}

void SamplePlayer::startReadyTake (int offset) noexcept
{
    param (recordParam).updateValue (1.0f, false, (double) offset);
    recordStartSample = juce::jmax (0, offset);
    recordStartPending = true;
    isRecording = true;
    if (playMode.load() == 0)
    {
        armed = true;
        gateOpen = true;
    }
    postChange();
}

void SamplePlayer::triggerStopRecording()
{
    if (isStacking.load())
    {
        isStacking = false;
    }
    else if (playMode.load() != 0)
    {
        stopRecording();
    }
    else
    {
        // A loop take ends on the bar position where it began, so it closes as whole bars.
        finishRequested = true;
        if (playState.exchange (RecordStopPending) != RecordStopPending)
            postChange();
    }
    volumeDirty = true;
}

void SamplePlayer::stopRecording()
{
    // The audio thread is the take's one writer, so it is also the one that closes it: at
    // the next take step, which on the audio thread is later in this same block.
    if (isRecording.load())
        closeRequested = true;
}

void SamplePlayer::setStacking (bool on, bool restart)
{
    const bool messageThread = DeferredNotifier::isOnMessageThreadOrHasNone();

    if (on && getClipLength() == 0 && ! isRecording.load() && ! takeClosing.load())
    {
        if (! messageThread)
        {
            messageThreadWork->stackRestartAsked = restart;
            messageThreadWork->stackOnAsked = true;
            messageThreadWork->requestDeferredWork();
            return;
        }

        // A player with nothing loaded stacks onto one bar of silence.
        juce::AudioBuffer<float> silence;
        if (! AudioClip::allocateSilence (silence, readBarLength()))
            return;
        clip->replaceAudio (silence);
    }

    if (isRecording.load() || takeClosing.load())
    {
        // The take becomes the loop first; stacking starts on it.
        stackAfterTake = true;
        return;
    }

    if (on)
    {
        if (restart)
            recordPosition = playPosition.load();
        armed = true;
        gateOpen = true;
        // What is stacked onto a loop is heard on its next pass: a loop that is not playing
        // starts from the host's place in its bars.
        if (playMode.load() == 0 && ! isPlaying())
            launchAtHostPosition = true;
    }
    isStacking = on;

    for (int which : { (int) recordParam, (int) stackParam })
    {
        auto& p = param (which);
        if ((p.getValue() != 0.0f) != on)
            p.updateValue (on ? 1.0f : 0.0f, false, 0.0);
    }
    postChange();
}

float SamplePlayer::getBPM() const
{
    const double rate = readHostBar().sampleRate;
    if (clip == nullptr || clip->isLoading.load())
        return 120.0f;

    const int n = clip->getNumSamples();
    if ((double) n > 60.0 * rate)
        return 0.0f;   // a long track has no bar to count

    const int r = (int) rate;
    if (n == 0 || r == 0)
        return 120.0f;

    // The clip as one bar of four beats, folded by octaves into 80..200.
    const float seconds = (float) n / (float) r;
    float bpm = (1.0f / seconds) * 240.0f;
    if (bpm == 0.0f)
        return 120.0f;

    int steps = 0;
    for (; bpm < 80.0f && steps < 20; ++steps)
        bpm *= 2.0f;
    for (; steps < 20 && bpm > 200.0f; ++steps)
        bpm *= 0.5f;

    return bpm > 200.0f || bpm < 80.0f ? 120.0f : bpm;
}

//==============================================================================
void SamplePlayer::recordTake (BlockContext& ctx, const juce::AudioBuffer<float>& input) noexcept
{
    writingTake = true;
    if (isRecording.load())
    {
        const int bar = juce::jmax (1, (int) ctx.bar.barLength);

        int from = 0;
        if (recordStartPending.exchange (false))
        {
            // The take's sample k lies at index start + k: the index is the bar position, so
            // the loop it becomes plays in step with the host's bars. It starts on the sample
            // of the block that its press fell on.
            from = juce::jlimit (0, ctx.n, recordStartSample.exchange (0));
            const auto pressed = ctx.bar.barSample() + from;
            const int start = ctx.looping ? (int) ctx.bar.placeInBar (pressed) : 0;
            recordStartOffset = start;
            recordStartBar = ctx.looping ? ctx.bar.barOf (pressed) : 0;
            takePosition = start;
            recordPosition = (float) start;
            lastMeasuresShown = 0;
            firstPass = false;
        }

        const bool writes = ctx.hostRolling || ! ctx.looping;
        int toWrite = writes ? ctx.n - from : 0;
        bool close = closeRequested.exchange (false);
        int toClose = -1;
        if (close)
            toWrite = 0;   // a stop from outside ends the take where it stands
        else if (finishRequested.load() && ctx.looping)
        {
            // A loop take ends a sixteenth of a bar past a whole number of its bars, on that
            // very sample, whatever the blocks are: a block that spans the place writes up to
            // it, so no block size can step over it.
            toClose = samplesToBarClose (takePosition - recordStartOffset.load(), bar);
            if (toClose < toWrite)
            {
                toWrite = toClose;
                close = true;
            }
            // A host that stops inside that sixteenth would hold the take open for as long as
            // it stands: its whole bars are in and their loop has been heard, so it closes
            // here, with the overhang it has.
            else if (! ctx.hostRolling && toClose <= bar / 16)
            {
                close = true;
            }
        }

        const int writtenFrom = takePosition;
        if (toWrite > 0)
        {
            recordBuffer.write (input, from, takePosition, toWrite);

            const int measures = (takePosition - recordStartOffset.load()) / bar + 1;
            takePosition += toWrite;
            recordPosition = (float) takePosition;

            if ((double) (takePosition + ctx.n) + ctx.bar.sampleRate * recordLeadSeconds * 0.5 > (double) recordBuffer.getCapacity())
            {
                messageThreadWork->growAsked = true;
                messageThreadWork->requestDeferredWork();
            }

            if (measures != lastMeasuresShown && ! firstPass)
            {
                lastMeasuresShown = measures;
                param (measureLengthParam).setParamValue ((float) measures);
            }
        }

        // Once the take's whole bars are in, the loop they make plays on from there while the
        // take records the sixteenth past them: the first pass is the loop, as every pass is.
        const int toBarLine = toClose - bar / 16;
        if (toClose >= 0 && ! firstPass && toWrite > 0 && toBarLine < toWrite)
            startFirstPass (ctx, from + juce::jmax (0, toBarLine), writtenFrom + juce::jmax (0, toBarLine), writtenFrom + toClose);

        if (close)
            closeTake (ctx, from + juce::jmax (0, toWrite));
    }
    writingTake = false;
}

int SamplePlayer::samplesToBarClose (int elapsed, int bar) noexcept
{
    // The first place at least a bar in that lies a sixteenth of a bar past a whole bar.
    const int lead = bar / 16;
    if (elapsed <= bar + lead)
        return bar + lead - elapsed;
    const int bars = (elapsed - lead + bar - 1) / bar;
    return bars * bar + lead - elapsed;
}

LoopRecordHelper::Take SamplePlayer::takeUpTo (const BlockContext& ctx, int recordedLength) const noexcept
{
    LoopRecordHelper::Take take;
    take.startOffset = recordStartOffset.load();
    take.recordedLength = recordedLength;
    take.barLength = juce::jmax (1, (int) ctx.bar.barLength);
    take.loop = ctx.looping;

    if (ctx.looping)
    {
        // Whole bars counted from the take's own start: a take that began late in its bar
        // runs past the next bar line of the buffer without being a bar longer.
        const int elapsed = juce::jmax (0, take.recordedLength - take.startOffset);
        const int whole = elapsed - elapsed % take.barLength;
        // A take shorter than a bar stays the one bar it was recorded into, unfolded.
        take.loopLength = whole > 0 ? whole : take.barLength;
        take.loop = whole > 0;
        if (take.loop)
        {
            const juce::int64 bars = whole / take.barLength;
            take.rotation = (int) (((recordStartBar % bars) + bars) % bars) * take.barLength;
        }
    }
    else
    {
        take.loopLength = take.recordedLength;
    }
    return take;
}

void SamplePlayer::startFirstPass (BlockContext& ctx, int offset, int entryPosition, int closesAt) noexcept
{
    const auto take = takeUpTo (ctx, closesAt);
    const int N = take.loopLength;
    if (! take.loop || ! clip->resizeWithinRoom (N))
        return;   // the clip is busy for a moment: the next block tries again

    // The loop's audio the first pass can read before the take is settled: the take's own
    // start, faded in, without the overhang that later passes add onto it, since the overhang
    // is what is being played now. The take's body holds all of it, except its last 32nd of
    // a bar, which the loop ends with and the first pass does not reach.
    auto body = take;
    body.recordedLength = take.startOffset + N;
    const int rotation = ((take.rotation % N) + N) % N;
    const int first = (int) (((juce::int64) take.startOffset + rotation) % N);
    const int count = juce::jmin (N - take.barLength / 32, closesAt - (take.startOffset + N) + 4 * preparedBlock + fadeLength + 2 * assemblyLead);
    for (int done = 0; done < count;)
    {
        const int at = (first + done) % N;
        const int run = juce::jmin (count - done, N - at);
        LoopRecordHelper::assembleRange (recordBuffer, body, clip->buffer, at, run);
        done += run;
    }

    showLoopShape (take);
    lastMeasuresShown = N / take.barLength;
    firstPass = true;
    ctx.clipLength = getClipLength();
    ctx.loopStart = loopStart();
    ctx.loopEnd = loopEnd();
    // At the bar line the loop goes on from silence, the take's faded-in start: no seam to
    // smooth. Later, it comes in through the fader.
    const int entry = (int) (((juce::int64) entryPosition + rotation) % N);
    queueTrigger ((float) entry, offset, 1.0f, entryPosition != take.startOffset + N);
}

void SamplePlayer::closeTake (BlockContext& ctx, int closeSample) noexcept
{
    // isRecording goes last: a save that no longer sees the take recorded sees it being made.
    const struct Closed { std::atomic<bool>& flag; ~Closed() { flag = false; } } closed { isRecording };
    finishRequested = false;

    const auto take = takeUpTo (ctx, takePosition);
    closedTake = take;
    // The record switch goes off with the take, however it was closed, so a host's next
    // "Rec Current Loop" is a change the loop hears.
    param (recordParam).updateValue (0.0f, false, 0.0);
    if (firstPass && clip->buffer.getNumSamples() == take.loopLength)
    {
        // The first pass plays on; the loop is made whole behind it, from the block after
        // this one, whose reads lie past the overhang.
        beginAssembly (take);
        launchAtHostPosition = false;
        return;
    }
    firstPass = false;
    if (settleTakeInPlace (take))
    {
        // The loop sounds from the sample the take closed on, in this very block: its first
        // pass plays what every later pass plays there.
        ctx.clipLength = getClipLength();
        ctx.loopStart = loopStart();
        ctx.loopEnd = loopEnd();
        if (ctx.looping && ctx.hostRolling && closeSample < ctx.n && launchAtHostPosition.exchange (false))
        {
            const double ppq = ctx.bar.ppq + (double) closeSample / ctx.bar.sampleRate * ctx.bar.bpm / 60.0;
            queueTrigger ((float) loopPhasePosition (ppq, ctx.bar), closeSample, 1.0f);
        }
        return;
    }

    // No room kept, or the clip's lock busy for a moment: the record helper folds the take on
    // its own thread, and the loop waits for it.
    takeClosing = true;
    messageThreadWork->foldAsked = true;
    messageThreadWork->requestDeferredWork();
}

bool SamplePlayer::settleTakeInPlace (const LoopRecordHelper::Take& take) noexcept
{
    if (! clip->resizeWithinRoom (take.loopLength))
        return false;
    beginAssembly (take);
    return true;
}

void SamplePlayer::beginAssembly (const LoopRecordHelper::Take& take) noexcept
{
    // The loop is made a piece at a time, ahead of where it plays, from the sample it
    // continues on: a long loop never costs one block more than a short one.
    assemblyTake = take;
    assemblyStart = take.loop ? (take.continuation() + take.loopLength - assemblyLead) % take.loopLength : 0;
    assembledCount = 0;
    assemblingTake = true;

    // The loop enters at the host's place as the close's own block goes on, as a fold's end
    // would have it enter; the bars it counts are set before anything plays it.
    if (take.loop || playMode.load() == 0)
    {
        showLoopShape (take);
        finishRequested = false;
        armed = true;
        gateOpen = true;
        launchAtHostPosition = true;
    }
}

void SamplePlayer::showLoopShape (const LoopRecordHelper::Take& take) noexcept
{
    auto& measures = param (measureLengthParam);
    measures.updateValue (measures.convertTo0to1 ((float) juce::jmax (1, take.loopLength / juce::jmax (1, take.barLength))), false, 0.0);
    if (take.loop)
    {
        const float point = (float) take.continuation() / (float) take.loopLength;
        for (auto* p : loopPointParams)
            p->updateValue (point, false, 0.0);
    }
}

void SamplePlayer::continueAssembly (const BlockContext& ctx) noexcept
{
    // The block the take closed in still reads the first pass's audio, made when it began.
    if (! assemblingTake.load() || firstPass)
        return;

    // The same hand-shake as the take's writer: haltTakeWriter clears the flag, then waits.
    writingTake = true;
    if (assemblingTake.load())
    {
        const int N = assemblyTake.loopLength;
        if (clip->buffer.getNumSamples() != N)
        {
            assemblingTake = false;   // new audio or a clear took the clip's place
        }
        else
        {
            // What this block reads, wherever it jumps, then a share of the rest.
            const int reach = (int) std::ceil (std::abs (ctx.advance)) + assemblyLead;
            if (ctx.sounding)
                assembleFrom (exactPosition, reach);
            for (int i = 0; i < numBlockTriggers; ++i)
                assembleFrom ((double) blockTriggers[(size_t) i].position, reach);
            extendAssembly (juce::jmax (assemblyShare, 8 * ctx.n));

            if (assembledCount >= N)
            {
                assemblingTake = false;
                messageThreadWork->takeSettled = true;
                postChange();
            }
        }
    }
    writingTake = false;
}

void SamplePlayer::assembleFrom (double position, int reach) noexcept
{
    // The reader interpolates across a few samples on either side of where it reads.
    const int N = assemblyTake.loopLength;
    const int at = (int) ((((juce::int64) std::floor (position) - assemblyLead) % N + N) % N);
    const int offset = ((at - assemblyStart) % N + N) % N;
    const int needed = juce::jmin (N, offset + reach + assemblyLead);
    if (needed > assembledCount)
        extendAssembly (needed - assembledCount);
}

void SamplePlayer::extendAssembly (int count) noexcept
{
    const int N = assemblyTake.loopLength;
    count = juce::jmin (count, N - assembledCount);
    while (count > 0)
    {
        const int at = (assemblyStart + assembledCount) % N;
        const int run = juce::jmin (count, N - at);
        LoopRecordHelper::assembleRange (recordBuffer, assemblyTake, clip->buffer, at, run);
        assembledCount += run;
        count -= run;
    }
}

void SamplePlayer::stackOnto (BlockContext& ctx, const juce::AudioBuffer<float>& input, double from, double advance) noexcept
{
    const bool stacking = isStacking.load();
    const int length = ctx.clipLength;
    if ((! stacking && stackLevel <= 0.0f) || length <= 0 || clip->buffer.getNumSamples() < length)
        return;

    double position = ctx.sounding ? from : (double) recordPosition.load();

    if (stacking && finishRequested.load() && ((int) position < (int) advance || (int) position > length))
    {
        // A stacking pass asked to end does so where the loop starts over.
        finishRequested = false;
        isStacking = false;
        postChange();
    }

    // What is written is what was heard being played: the loop's own samples of this block,
    // after they were read, so the overdub sounds on the next pass and not twice now.
    const int n = ctx.n;
    const int N = (int) std::abs (advance) > 0 ? (int) std::abs (advance) : (int) ((double) n * valueOf (tempoParam));
    const float keepAtFull = getStackKeep();
    const int channels = juce::jmin (2, input.getNumChannels());
    if (N <= 0 || channels == 0)
        return;

    // The clip's file no longer holds what plays: the next scene save writes it anew.
    clip->changedSinceFile = true;
    const int destChannels = juce::jmin (2, clip->buffer.getNumChannels());
    float* dest[2] = { clip->buffer.getWritePointer (0), clip->buffer.getWritePointer (destChannels - 1) };
    const float* src[2] = { input.getReadPointer (0), input.getReadPointer (juce::jmin (1, channels - 1)) };
    const double start = std::fmod (std::fmod (position, (double) length) + (double) length, (double) length);

    for (int k = 0; k < N; ++k)
    {
        const int idx = ((int) start + k) % length;
        const double s = (double) k / N * n;
        const int i0 = juce::jlimit (0, n - 1, (int) s);
        const int i1 = juce::jlimit (0, n - 1, (int) s + 1);
        const auto f = (float) (s - std::floor (s));

        stackLevel = juce::jlimit (0.0f, 1.0f, stackLevel + (isStacking.load() ? 0.001f : -0.001f));
        // The old audio glides back to its whole level as the input fades out: kept whole at
        // once, the loop would step from the decayed pass to the untouched one where it ended.
        const float keep = 1.0f - (1.0f - keepAtFull) * stackLevel;
        for (int c = 0; c < destChannels; ++c)
        {
            const float in = src[c][i0] + (src[c][i1] - src[c][i0]) * f;
            dest[c][idx] = dest[c][idx] * keep + in * stackLevel;
        }
    }

    clip->rebuildCacheRegion ((int) start, N);
    recordPosition = (float) std::fmod (start + N, (double) length);
}
