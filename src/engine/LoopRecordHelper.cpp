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
    assembleRange (source, take, dest, 0, juce::jmin (take.loopLength, dest.getNumSamples()));
}

void LoopRecordHelper::assembleRange (const RecordBuffer& source, const Take& take, juce::AudioBuffer<float>& dest, int from, int num) noexcept
{
    const int N = juce::jmin (take.loopLength, dest.getNumSamples());
    const int L = take.recordedLength;
    const int S = juce::jlimit (0, juce::jmax (0, L), take.startOffset);
    from = juce::jlimit (0, juce::jmax (0, N), from);
    num = juce::jlimit (0, N - from, num);
    if (N <= 0 || num <= 0 || dest.getNumChannels() < 2)
        return;

    if (! take.loop)
    {
        for (int c = 0; c < 2; ++c)
        {
            const int recorded = juce::jlimit (0, num, juce::jmax (0, L) - from);
            source.read (c, from, recorded, dest.getWritePointer (c, from));
            if (recorded < num)
                dest.clear (c, from + recorded, num - recorded);
        }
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
    // Loop index i holds the recorded samples i - rotation + kN that lie in [S, L).
    constexpr int piece = 4096;
    float scratch[piece];
    const juce::int64 rotation = ((take.rotation % N) + N) % N;
    const juce::int64 first = from - rotation;
    const auto floorDiv = [] (juce::int64 a, juce::int64 b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (int c = 0; c < 2; ++c)
    {
        auto* d = dest.getWritePointer (c);
        juce::FloatVectorOperations::clear (d + from, num);
        // The first k whose run ends past S, to the last whose run starts before L.
        for (juce::int64 k = floorDiv (S - first - num, N) + 1; first + k * N < L; ++k)
        {
            const juce::int64 runStart = juce::jmax ((juce::int64) S, first + k * N);
            const juce::int64 runEnd = juce::jmin ((juce::int64) L, first + num + k * N);
            for (juce::int64 at = runStart; at < runEnd; at += piece)
            {
                const int count = (int) juce::jmin ((juce::int64) piece, runEnd - at);
                source.read (c, (int) at, count, scratch);
                for (int j = 0; j < count; ++j)
                    if (const int i = (int) at + j; i < S + F || i >= L - F)
                        scratch[j] *= gainAt (i);
                juce::FloatVectorOperations::add (d + (at - k * N + rotation), scratch, count);
            }
        }
    }
}
