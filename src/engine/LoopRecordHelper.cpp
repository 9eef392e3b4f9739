#include "engine/LoopRecordHelper.h"
#include "engine/SamplePlayer.h"

LoopRecordHelper::LoopRecordHelper (SamplePlayer& p) : juce::Thread ("Record helper thread"), owner (p) {}

LoopRecordHelper::~LoopRecordHelper() { cancelFold(); }

void LoopRecordHelper::startFold (const Take& t)
{
    cancelFold();
    take = t;
    startThread();
}

void LoopRecordHelper::cancelFold()
{
    signalThreadShouldExit();
    // A fold is a copy and a few ramps: it ends well within this.
    waitForThreadToExit (10000);
}

void LoopRecordHelper::run()
{
    juce::AudioBuffer<float> audio;
    if (! AudioClip::allocateSilence (audio, take.loopLength))
        return;   // out of memory: the take stays in the record buffer, the clip keeps its bar

    assemble (owner.recordBuffer, take, audio);
    if (threadShouldExit())
        return;

    owner.clip->replaceAudio (audio);
    sendChangeMessage();
    // The previous clip's audio, now in `audio`, is freed here rather than on the message thread.
}

void LoopRecordHelper::assemble (const RecordBuffer& source, const Take& take, juce::AudioBuffer<float>& dest) noexcept
{
    const int N = juce::jmin (take.loopLength, dest.getNumSamples());
    const int L = take.recordedLength;
    const int S = juce::jlimit (0, juce::jmax (0, L), take.startOffset);
    if (N <= 0)
        return;

    if (! take.loop)
    {
        for (int c = 0; c < 2; ++c)
            source.read (c, 0, juce::jmin (L, N), dest.getWritePointer (c));
        for (int c = 0; c < 2 && L < N; ++c)
            dest.clear (c, juce::jmax (0, L), N - juce::jmax (0, L));
        return;
    }

    // The take's ends are ramped so that neither its first sample nor the overhang's last
    // one steps out of silence; the last gain is 1/F, not 0, as that sample is still music.
    const int F = take.barLength >= 32 ? take.barLength / 32 : 0;
    const float step = F > 0 ? 1.0f / (float) F : 0.0f;
    const auto gainAt = [&] (int i) noexcept {
        float g = 1.0f;
        if (F > 0 && i >= S && i < S + F)
            g *= (float) (i - S) * step;
        if (F > 0 && i >= L - F && i < L)
            g *= 1.0f - (float) (i - (L - F)) * step;
        return g;
    };

    // Every recorded sample lands on the loop index of its place in the host's bars, counted
    // in loops of N: what was recorded past the loop's length (the overhang, and for a take
    // that began late in its bar some of its body) adds onto the start, so the seam carries
    // on what was played across it, and the loop replays each sample where it was played.
    constexpr int piece = 4096;
    float scratch[piece];
    const int rotation = ((take.rotation % N) + N) % N;
    for (int c = 0; c < 2; ++c)
    {
        auto* d = dest.getWritePointer (c);
        juce::FloatVectorOperations::clear (d, N);
        for (int done = S; done < L; done += piece)
        {
            const int num = juce::jmin (piece, L - done);
            source.read (c, done, num, scratch);
            for (int k = 0; k < num; ++k)
                if (const int i = done + k; i < S + F || i >= L - F)
                    scratch[k] *= gainAt (i);

            int at = (int) (((juce::int64) done + rotation) % N);
            for (int from = 0; from < num;)
            {
                const int run = juce::jmin (num - from, N - at);
                juce::FloatVectorOperations::add (d + at, scratch + from, run);
                from += run;
                at = 0;
            }
        }
    }
}
