#pragma once

#include "engine/RecordBuffer.h"
#include <juce_events/juce_events.h>

class SamplePlayer;

/** Turns a closed take into its player's clip on a thread of its own: it copies the take out
    of the record buffer, and for a loop take fades its ends and adds the audio recorded past
    the loop's end onto the loop's start, so the loop's seam carries on what was played.

    Threads: `startFold` and the destructor on the message thread; `run` on its own thread.
    The take's audio is not written while the fold runs: the audio thread closed the take
    before the fold was asked for, and a new take waits for `cancelFold`. */
class LoopRecordHelper : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    /** Where a take lies in the record buffer and what it becomes. */
    struct Take
    {
        int startOffset = 0;      // index of the take's first sample: its place in the bar
        int recordedLength = 0;   // the record position when the take closed
        int loopLength = 0;       // samples the clip is cut to
        int barLength = 0;        // fixed when the take closed
        int rotation = 0;         // loop index of the take's bar 0: the host's bars count the loop from its own bar 0
        bool loop = true;         // fold the seam; otherwise only cut

        /** The loop index at which the take's continuation lies: where its recording ended. */
        int continuation() const noexcept { return loopLength > 0 ? (int) (((juce::int64) rotation + recordedLength) % loopLength) : 0; }
    };

    explicit LoopRecordHelper (SamplePlayer& owner);
    ~LoopRecordHelper() override;

    /** Starts folding `take` into the owner's clip. Message thread. */
    void startFold (const Take& take);
    /** Stops a fold that runs and waits for it; its result is dropped. Message thread. */
    void cancelFold();
    /** The take last started. Message thread. */
    const Take& getTake() const noexcept { return take; }

    void run() override;

    /** Writes the clip a take becomes into `dest`, which holds two channels of at least
        `take.loopLength` samples. Any thread. */
    static void assemble (const RecordBuffer& source, const Take& take, juce::AudioBuffer<float>& dest) noexcept;
    /** Writes loop indices [from, from + num) of the clip a take becomes, within
        [0, take.loopLength), into the same indices of `dest`'s two channels: the loop can be
        made a piece at a time, each piece as the whole would have it. Any thread. */
    static void assembleRange (const RecordBuffer& source, const Take& take, juce::AudioBuffer<float>& dest, int from, int num) noexcept;

private:
    SamplePlayer& owner;
    Take take;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRecordHelper)
};
