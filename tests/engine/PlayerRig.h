#pragma once

#include "../TestHelpers.h"
#include "engine/SamplePlayer.h"
#include "parameters/DeferredNotifier.h"
#include <cmath>
#include <functional>
#include <vector>

namespace testing_helpers
{
/** A full-scale signal that never repeats, so each sample of a clip says which input it came from. */
inline float noise (juce::int64 t)
{
    auto x = (juce::uint32) (t * 2654435761u + 12345u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}


/** One loop player under a fake host, driven block by block as the looper drives it: the
    shared transport is set from the host, then the player's own block runs. */
struct PlayerRig
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;
    static constexpr int bar = 96000; // 120 bpm, 4/4, 48 kHz

    /** Prepared for blocks of `prepared` samples, which processBlock plays unless told otherwise. */
    explicit PlayerRig (int prepared = block)
    {
        player.prepareToPlay (rate, prepared);
        player.setPlayHead (&player.sharedData->playHead);
        player.sharedData->playHead.updateFromDAW (&host);
        buffer.setSize (2, prepared);
    }

    /** A clip of exactly one bar: whole cycles of a sine, so the loop's seam is smooth. */
    void loadBarOfSine (double cycles = 480.0, int length = bar)
    {
        player.clip->resizeAudio (length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                player.clip->buffer.setSample (c, i, (float) std::sin (juce::MathConstants<double>::twoPi * cycles * i / length));
    }

    /** A clip whose sample i holds i / length: the output says which sample was read. */
    void loadRamp (int length = bar)
    {
        player.clip->resizeAudio (length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                player.clip->buffer.setSample (c, i, (float) i / (float) length);
    }

    /** Runs one block of the player's own processing (no strips) and appends channel 0. */
    void processBlock() { processBlock (block); }

    /** A block of n samples (at most the prepared size); sitting out, the player is handed it
        as the looper hands it a block while an effect of its chain or of the master chain loads. */
    void processBlock (int n, bool sitOut = false)
    {
        player.sharedData->playHead.updateFromDAW (&host);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.clear();
        if (input)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    view.setSample (c, i, input (host.timeInSamples + i));
        if (sitOut)
            player.processWhileLoading (view);
        else
            player.processBlock_internal (view, midi);
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + n);
        host.advance (n, rate);
    }

    void processSamples (int numSamples)
    {
        for (int done = 0; done < numSamples; done += block)
            processBlock();
    }

    /** Lets the message thread catch up with what the audio thread handed over: deferred
        work, a take's fold and the messages that follow it. */
    void settle()
    {
        DeferredNotifier::flushPending();
        player.recordHelper->waitForThreadToExit (5000);
        runPostedMessages();
        DeferredNotifier::flushPending();
    }

    /** Records `length` samples from the host's current place, then ends the take where it
        stands and plays on until the take is the whole clip: the audio thread makes the loop a
        share per block, or the record helper folds it. */
    void recordTake (int length)
    {
        player.recordNewClip();
        processSamples (length);
        player.stopRecording();
        processBlock();
        settle();
        for (int i = 0; i < 4000 && player.recordBuffer.getCapacity() > 0; ++i)
        {
            processBlock();
            settle();
        }
    }

    /** Puts the host at a place in its bars; ppq counts quarter notes. */
    void setHostPosition (double ppq) { host.ppqPosition = ppq; }

    SamplePlayer player;
    FakePlayHead host;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> out;
    /** What the looper hands the player as its input, by host sample; silence when empty. */
    std::function<float (juce::int64)> input;
};
} // namespace testing_helpers
