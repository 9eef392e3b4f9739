#include "BenchHelpers.h"
#include "engine/SamplePlayer.h"

#include <cmath>
#include <memory>
#include <vector>

// Eight players looping synced one-bar clips, each through its whole processor block
// (strips, chain and all), as the looper runs them. With stacking, every player also layers
// the input onto its loop: the most a looper's overdub can cost.
static void runEightSyncedLoops (benchmark::State& state, bool stacking)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr double rate = 48000.0;
    constexpr int block = 256, bar = 96000, numPlayers = 8;

    RunningHost host;
    std::vector<std::unique_ptr<SamplePlayer>> players;
    for (int p = 0; p < numPlayers; ++p)
    {
        auto player = std::make_unique<SamplePlayer>();
        player->prepareToPlay (rate, block);
        player->setPlayHead (&player->sharedData->playHead);
        player->clip->buffer.setSize (2, bar);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bar; ++i)
                player->clip->buffer.setSample (c, i, (float) std::sin (0.01 * (p + 1) * i));
        player->setLooping (true);
        player->param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
        if (stacking)
        {
            player->param (SamplePlayer::stackDecayParam).setParamValue (0.5f);
            player->setStacking (true, true);
        }
        players.push_back (std::move (player));
    }

    juce::AudioBuffer<float> buffer (2, block), input (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            input.setSample (c, i, 0.1f * (float) std::sin (0.02 * i));
    juce::MidiBuffer midi;
    const auto once = [&] {
        players.front()->sharedData->playHead.updateFromDAW (&host);
        for (auto& player : players)
        {
            buffer.makeCopyOf (input, true);
            player->processBlock (buffer, midi);
        }
        host.ppq += block / rate * 2.0;
    };
    // A press, not a hold: a pad held for two seconds of wall-clock time clears its loop.
    once();
    for (auto& player : players)
        player->param (SamplePlayer::launchParam).updateValue (0.0f, true, 0.0);

    for (auto _ : state)
    {
        once();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, block, rate);
}

static void BM_SamplePlayer_EightSyncedLoops (benchmark::State& state) { runEightSyncedLoops (state, false); }
static void BM_SamplePlayer_EightSyncedLoopsStacking (benchmark::State& state) { runEightSyncedLoops (state, true); }
BENCHMARK (BM_SamplePlayer_EightSyncedLoops)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SamplePlayer_EightSyncedLoopsStacking)->Unit (benchmark::kMicrosecond);

// The blocks in which a loop take of 1, 4 or 16 bars closes and becomes the loop, on the
// audio thread, in the room its clip keeps, a share per block ahead of where it plays.
// "close_block_rt" is the slowest block from the stop request until the loop is made, over
// one block's duration; 1 would be a glitch.
static void BM_SamplePlayer_TakeCloseBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr double rate = 48000.0;
    constexpr int block = 256, bar = 96000;
    const int bars = (int) state.range (0);

    RunningHost host;
    SamplePlayer player;
    player.prepareToPlay (rate, block);
    player.setPlayHead (&player.sharedData->playHead);
    player.setLooping (true);

    const auto input = benchNoise (2, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto once = [&] {
        player.sharedData->playHead.updateFromDAW (&host);
        buffer.makeCopyOf (input, true);
        const auto start = juce::Time::getHighResolutionTicks();
        player.processBlock (buffer, midi);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        host.ppq += block / rate * 2.0;
        return seconds;
    };

    double worst = 0.0;
    for (auto _ : state)
    {
        player.recordNewClip();
        // The message thread grows the take's room as a host's would, between blocks.
        for (int done = 0; done < (bars - 1) * bar + bar / 2; done += block)
        {
            once();
            if (done % (64 * block) == 0)
                DeferredNotifier::flushPending();
        }
        player.triggerStopRecording();
        double slowest = 0.0;
        for (int done = 0; done < 2 * bar; done += block)
            slowest = juce::jmax (slowest, once());
        state.SetIterationTime (slowest);
        worst = juce::jmax (worst, slowest);
        DeferredNotifier::flushPending();
    }
    state.counters["close_block_rt"] = worst / (block / rate);
}
BENCHMARK (BM_SamplePlayer_TakeCloseBlock)->Arg (1)->Arg (4)->Arg (16)->UseManualTime()->Iterations (8)->Unit (benchmark::kMicrosecond);
