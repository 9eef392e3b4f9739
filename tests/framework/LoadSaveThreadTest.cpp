#include "StateTestHelpers.h"

using namespace state_testing;

namespace
{
/** Stands in for the audio callback's side of the loading fade: while the object loads it reports
    the fade at the bottom only after a number of blocks, and notes what the parameter held. */
class FakeCallback : public juce::Thread
{
public:
    FakeCallback (ProbePlugin& p, int blocks, float oldValue)
        : juce::Thread ("fake callback"), plugin (p), blocksToBottom (blocks), oldDrive (oldValue) {}
    ~FakeCallback() override { stopThread (2000); }

    void run() override
    {
        int loadingBlocks = 0;
        bool bottomSeen = false;
        while (! threadShouldExit())
        {
            const bool loading = plugin.isLoading();
            loadingBlocks = loading ? loadingBlocks + 1 : 0;
            const bool bottom = loading && loadingBlocks > blocksToBottom;
            bottomSeen = bottomSeen || bottom;

            if (! bottomSeen && std::abs (plugin.param (0).getValue() - oldDrive) > 1e-6f)
                writtenBeforeSilence = true;

            // Reported as large host blocks: the worker's stall limit, two blocks, then outlasts
            // the gaps a busy or sanitized machine leaves between these 3 ms steps.
            plugin.loadingFadeState.blockDone (bottom, 4096, 48000.0);
            wait (3);
        }
    }

    ProbePlugin& plugin;
    const int blocksToBottom;
    const float oldDrive;
    std::atomic<bool> writtenBeforeSilence { false };
};

/** Until the callback has reported a block, the worker treats the object as never prepared. */
void waitForFirstBlock (InternalPlugin& p)
{
    while (! p.loadingFadeState.hasAudioRun())
        juce::Thread::sleep (1);
}

juce::MemoryBlock chunkWithDrive (float drive)
{
    ProbePlugin source;
    source.param (0).updateValue (drive, false, 0.0);
    return chunkOf (source);
}
} // namespace

TEST (LoadSaveThread, StateIsWrittenOnlyOnceTheFadeIsAtTheBottom)
{
    const auto chunk = chunkWithDrive (0.9f);
    ProbePlugin probe;
    probe.param (0).updateValue (0.2f, false, 0.0);

    FakeCallback callback (probe, 10, 0.2f);
    callback.startThread();
    waitForFirstBlock (probe);
    // Through the reader the worker's job starts from (a preset load takes it too); the host's
    // own entry also shows the chunk's values at once, for a host that reads them right back.
    probe.setStateFromData (chunk.getData(), (int) chunk.getSize(), InternalPlugin::StateOrigin::hostRestore);
    ASSERT_TRUE (waitForApplied (probe, 1));
    callback.stopThread (2000);

    EXPECT_FALSE (callback.writtenBeforeSilence.load());
    EXPECT_NEAR (probe.param (0).getValue(), 0.9f, 1e-6f);
}

TEST (LoadSaveThread, WaitEndsWhenAudioStopsUnpreparedOrSuspended)
{
    const auto chunk = chunkWithDrive (0.9f);

    struct Case { const char* what; bool blockSeen; bool suspended; };
    const Case cases[] = { { "never prepared", false, false },
                           { "audio stopped", true, false },
                           { "suspended", true, true } };
    for (const auto& c : cases)
    {
        ProbePlugin probe;
        if (c.blockSeen)
            probe.loadingFadeState.blockDone (false, 256, 48000.0);
        probe.suspendProcessing (c.suspended);

        const auto start = juce::Time::getMillisecondCounter();
        probe.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (waitForApplied (probe, 1)) << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u) << c.what;
        EXPECT_NEAR (probe.param (0).getValue(), 0.9f, 1e-6f) << c.what;
    }
}

// The audio thread's loading test skips every chain while the process counts no job that may
// load: each job counts while it may run, once, however it ends.
TEST (LoadSaveThread, NewRequestStopsAWaitingJobAndOnlyTheLastApplies)
{
    const int jobsBefore = InternalPlugin::loadJobsMayRun.load();
    ProbePlugin probe;
    // Blocks keep coming but the fade never reports the bottom: the first job waits.
    FakeCallback callback (probe, 1 << 30, 0.5f);
    callback.startThread();
    waitForFirstBlock (probe);

    const auto first = chunkWithDrive (0.1f);
    const auto second = chunkWithDrive (0.8f);
    probe.setStateInformation (first.getData(), (int) first.getSize());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return probe.isLoading(); }));
    EXPECT_EQ (InternalPlugin::loadJobsMayRun.load(), jobsBefore + 1);

    // The second request arrives while blocks still run, so the first job can only end by being
    // stopped; once audio stops, the second applies after a short wait.
    probe.setStateInformation (second.getData(), (int) second.getSize());
    callback.stopThread (2000);
    ASSERT_TRUE (waitForApplied (probe, 1));
    testing_helpers::runMessageLoopFor (50);

    EXPECT_EQ (probe.getNumStatesApplied(), 1);
    EXPECT_NEAR (probe.param (0).getValue(), 0.8f, 1e-6f);
    EXPECT_EQ (InternalPlugin::loadJobsMayRun.load(), jobsBefore);
}

TEST (LoadSaveThread, DestroyingDuringAWaitingJobEndsPromptly)
{
    const auto chunk = chunkWithDrive (0.4f);
    const int jobsBefore = InternalPlugin::loadJobsMayRun.load();
    auto probe = std::make_unique<ProbePlugin>();
    FakeCallback callback (*probe, 1 << 30, 0.5f);
    callback.startThread();
    waitForFirstBlock (*probe);
    probe->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return probe->isLoading(); }));

    callback.signalThreadShouldExit();
    callback.waitForThreadToExit (2000);
    const auto start = juce::Time::getMillisecondCounter();
    probe.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_EQ (InternalPlugin::loadJobsMayRun.load(), jobsBefore);
}

TEST (LoadSaveThread, OutputGoesDryWhileLoadingAndReturnsAfter)
{
    ProbePlugin probe;
    probe.param (0).updateValue (0.5f, false, 0.0);   // processed = 2 x dry
    probe.setRateAndBufferSizeDetails (48000.0, 48);
    probe.prepareToPlay (48000.0, 48);

    juce::AudioBuffer<float> buffer (2, 48);
    juce::MidiBuffer midi;
    testing_helpers::FakePlayHead playHead;
    probe.setPlayHead (&playHead);

    auto runBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 48);
        probe.processBlock (buffer, midi);
        return buffer.getSample (0, 47);
    };

    runBlock();
    ASSERT_TRUE (probe.loadingFadeState.hasAudioRun()) << "the audio callback reports its loading fade";

    // The strips ramp in over their own 100 ms first; the processed level is then steady.
    for (int i = 0; i < 300; ++i)
        runBlock();
    const float processed = runBlock();
    ASSERT_GT (processed, 0.0f);

    const auto chunk = chunkWithDrive (0.5f);
    probe.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return probe.isLoading(); }));

    // 10 ms at 48 kHz is 480 samples, ten blocks of 48: then only the dry input (half) is heard.
    for (int i = 0; i < 11 && probe.isLoading(); ++i)
        runBlock();
    if (probe.isLoading())
    {
        EXPECT_NEAR (runBlock() / processed, 0.5f, 1e-3f);
    }

    while (probe.isLoading())
        runBlock(), juce::Thread::sleep (1);
    ASSERT_TRUE (waitForApplied (probe, 1));
    float last = 0.0f;
    for (int i = 0; i < 11; ++i)
        last = runBlock();
    EXPECT_NEAR (last / processed, 1.0f, 1e-3f);
}

TEST (LoadSaveThread, FuzzedChunksWhileBlocksRunNeverBreakTheNextValidRestore)
{
    ProbePlugin source;
    source.param (0).updateValue (0.6f, false, 0.0);
    source.param (1).updateValue (0.3f, false, 0.0);
    source.probeKey = 11;
    const auto valid = chunkOf (source);

    ProbePlugin probe;
    std::atomic<bool> sawNaN { false }, stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        int loadingBlocks = 0;
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 64);
            probe.processMods (buffer, midi);
            if (! probe.isLoading())
                probe.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 64; ++s)
                    if (! std::isfinite (buffer.getSample (ch, s)))
                        sawNaN = true;
            loadingBlocks = probe.isLoading() ? loadingBlocks + 1 : 0;
            probe.loadingFadeState.blockDone (loadingBlocks > 2, 64, 48000.0);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    juce::Random rng (1234);
    juce::MemoryBlock bytes;
    for (int i = 0; i < 1000; ++i)
    {
        switch (i % 3)
        {
            case 0:
                bytes.setSize ((size_t) rng.nextInt (400));
                rng.fillBitsRandomly (bytes.getData(), bytes.getSize());
                break;
            case 1:
                bytes = valid;
                bytes.setSize ((size_t) rng.nextInt ((int) valid.getSize()));
                break;
            default:
                bytes = valid;
                for (int k = 0; k < 1 + rng.nextInt (4); ++k)
                    static_cast<juce::uint8*> (bytes.getData())[rng.nextInt ((int) bytes.getSize())] ^= (juce::uint8) (1 + rng.nextInt (255));
                break;
        }
        probe.setStateInformation (bytes.getData(), (int) bytes.getSize());
        if (i % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Counted after the request: it stops a job that may still finish applying a fuzzed state.
    probe.setStateInformation (valid.getData(), (int) valid.getSize());
    const int before = probe.getNumStatesApplied();
    const bool applied = testing_helpers::runMessageLoopUntil ([&]
    {
        return probe.getNumStatesApplied() > before && ! probe.isLoading();
    }, 10000);

    stop = true;
    audio.join();

    ASSERT_TRUE (applied);
    EXPECT_FALSE (sawNaN.load());
    EXPECT_NEAR (probe.param (0).getValue(), 0.6f, 1e-6f);
    EXPECT_NEAR (probe.param (1).getValue(), 0.3f, 1e-6f);
    EXPECT_EQ (probe.probeKey, 11);
    EXPECT_TRUE (treeOf (chunkOf (probe)).isEquivalentTo (treeOf (valid)));
}

// A job told to stop while the message thread waits for it must still leave the broadcasters it
// listens to: the message thread's lock is not to be had then, and waiting for it would hold
// both threads until the wait gave up.
TEST (LoadSaveThread, AJobToldToStopUnlistsWhileTheMessageThreadWaitsForIt)
{
    struct Unlister : ProbePlugin
    {
        using ProbePlugin::lockForUnlisting;
    };
    struct Job : juce::Thread
    {
        Job() : juce::Thread ("unlisting job") {}
        void run() override
        {
            while (! threadShouldExit())
                juce::Thread::sleep (1);
            const auto held = Unlister::lockForUnlisting();
            unlisted = true;
        }
        std::atomic<bool> unlisted { false };
    } job;

    job.startThread();
    bool ended = false;
    {
        const InternalPlugin::PlugLoadSave::MessageThreadWait waiting;
        job.signalThreadShouldExit();
        ended = job.waitForThreadToExit (3000);
    }
    EXPECT_TRUE (ended) << "the job waited for the message thread that waited for it";
    // Frees a job that waits for the lock all the same, so that a failure ends here.
    testing_helpers::runMessageLoopUntil ([&] { return ! job.isThreadRunning(); }, 5000);
    EXPECT_TRUE (job.unlisted.load());
}
