#pragma once

#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "../ProductHarness.h"
#include "SignalTestHelpers.h"
#include <gtest/gtest.h>
#include <vector>

namespace looper_testing
{
using testing_helpers::ProductHarness;

constexpr int bar = 96000;   // 120 bpm, 4/4, 48 kHz

/** A tone of its own per loop, so the output says which loop sounds. */
inline double loopToneRadians (int k) { return 0.01 * k; }
inline float loopTone (int k, juce::int64 t) { return 0.3f * (float) std::sin (loopToneRadians (k) * (double) t); }

/** The level of loop k's tone in x. */
inline double loopToneLevel (const float* x, int length, int k)
{
    return signal_helpers::binAmplitude (x, length, loopToneRadians (k) * length / juce::MathConstants<double>::twoPi);
}

struct Looper
{
    explicit Looper (double rate = 48000.0, int blockSize = 256) : h (rate, blockSize) {}

    ProductHarness h;
    VarnockProcessor& looper = dynamic_cast<VarnockProcessor&> (h.get());

    juce::AudioProcessorParameter& hostParam (int index) { return *looper.getParameters()[index]; }

    /** A press of a command as a host or a controller gives it: on, then off. */
    void press (int index)
    {
        hostParam (index).setValueNotifyingHost (1.0f);
        hostParam (index).setValueNotifyingHost (0.0f);
    }

    /** Lets the message thread do what the commands and the players handed it. */
    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            DeferredNotifier::flushPending();
            for (int p = 0; p < looper.players.size(); ++p)
                looper.players[p]->recordHelper->waitForThreadToExit (5000);
            testing_helpers::runPostedMessages();
        }
    }

    SamplePlayer& player (int i) { return *looper.players[i]; }

    void run (int samples, const ProductHarness::Signal& input = ProductHarness::silence)
    {
        for (int done = 0; done < samples; done += h.buffer.getNumSamples())
        {
            h.processBlock (input);
            out.insert (out.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + h.buffer.getNumSamples());
        }
    }

    /** Records loops 1..n from "Rec New Loop", each a bar (of the host's tempo) of a tone of its own. */
    void recordTones (int n, int barLength = bar)
    {
        for (int k = 1; k <= n; ++k)
        {
            const auto tone = [k] (int, juce::int64 t) { return loopTone (k, t); };
            press (VarnockProcessor::recNewLoopParam);
            run (barLength, tone);
            press (VarnockProcessor::recNewLoopParam);
            run (barLength / 4, tone);
            settle();
            ASSERT_EQ (player (k).getClipLength(), barLength) << k;
        }
    }

    /** True once the looper has loaded a state with loops 1..n of a bar each. Message thread. */
    bool loopsRestored (int n)
    {
        if (looper.isLoading() || looper.players.size() != n + 1)
            return false;
        for (int k = 1; k <= n; ++k)
            if (player (k).getClipLength() != bar || player (k).isLoading())
                return false;
        return true;
    }

    /** Stops loops 1..n, launches them together on bar 16 of the host and returns two bars of output from the
        block after the launch. */
    std::vector<float> launchTogether (int n)
    {
        for (int k = 1; k <= n; ++k)
        {
            player (k).stop();
            player (k).armed = false;
        }
        run (bar / 4);
        h.host.ppqPosition = 4.0 * 16.0;
        // A press, not a hold: a pad held for two seconds of wall-clock time clears its loop,
        // and a slow (sanitized) run takes longer than that for two bars.
        for (int k = 1; k <= n; ++k)
            player (k).param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
        run (h.buffer.getNumSamples());
        for (int k = 1; k <= n; ++k)
            player (k).param (SamplePlayer::launchParam).updateValue (0.0f, true, 0.0);
        out.clear();
        run (2 * bar);
        return out;
    }

    std::vector<float> out;
};

inline float sine (int, juce::int64 t) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 480.0 * (double) t / bar); }

inline float rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return (float) std::sqrt (sum / (double) (to - from));
}
/** What a loop is and does, in a line, for a test's message when it checks that a command left
    the loop alone: its state, and its clip's length and magnitude. */
inline juce::String describeLoop (SamplePlayer& p)
{
    double sum = 0.0;
    for (int c = 0; c < p.clip->buffer.getNumChannels(); ++c)
        for (int i = 0; i < p.getClipLength(); ++i)
            sum += std::abs (p.clip->buffer.getSample (c, i));
    return juce::String (p.isPlaying() ? "playing" : "not playing") + (p.isStacking.load() ? ", stacking" : "") + (p.isRecording.load() ? ", recording" : "")
           + ", " + juce::String (p.getClipLength()) + " samples summing to " + juce::String (sum, 6);
}
}   // namespace looper_testing
