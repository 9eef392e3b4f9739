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

    for (int c = 0; c < 2; ++c)
        source.read (c, 0, juce::jmin (L, N), dest.getWritePointer (c));
    for (int c = 0; c < 2 && L < N; ++c)
        dest.clear (c, juce::jmax (0, L), N - juce::jmax (0, L));

    if (! take.loop)
        return;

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

    for (int c = 0; c < 2; ++c)
    {
        auto* d = dest.getWritePointer (c);
        for (int i = S; i < juce::jmin (N, S + F); ++i)
            d[i] *= gainAt (i);
        for (int i = juce::jmax (S + F, L - F); i < juce::jmin (N, L); ++i)
            d[i] *= gainAt (i);
    }

    // The overhang: index N is where the loop's bar position 0 was played again, so it lands
    // on index 0 and the seam from N - 1 to 0 carries on what was played across it.
    const int overhang = juce::jmin (L - N, N);
    if (overhang <= 0)
        return;

    constexpr int piece = 4096;
    float scratch[piece];
    for (int c = 0; c < 2; ++c)
    {
        auto* d = dest.getWritePointer (c);
        for (int done = 0; done < overhang; done += piece)
        {
            const int num = juce::jmin (piece, overhang - done);
            source.read (c, N + done, num, scratch);
            for (int k = 0; k < num; ++k)
                scratch[k] *= gainAt (N + done + k);
            juce::FloatVectorOperations::add (d + done, scratch, num);
        }
    }
}
