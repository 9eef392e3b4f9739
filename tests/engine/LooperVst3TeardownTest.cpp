#include "Vst3Looper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

// A host that removes instances while their parameters move. The built VST3 through JUCE's
// hosting, with no editor: the plug-in's message thread is its own, and the parameters' work
// for the host (echoes of values the looper moves, gestures) waits there in the shared timer
// while this thread, the host's, takes the instance down.

namespace looper_vst3_test
{
/** What the plug-in tells the host from a thread of its own, counted on the host's side of
    the parameters: the host's thread and its audio thread tell it their own changes. */
struct HostEar : juce::AudioProcessorParameter::Listener
{
    const juce::Thread::ThreadID hostThread = juce::Thread::getCurrentThreadId();
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    std::atomic<bool> released { false };
    std::atomic<int> told { 0 }, toldAfterRelease { 0 };

    void parameterValueChanged (int, float) override { heard(); }
    void parameterGestureChanged (int, bool) override { heard(); }
    void heard()
    {
        const auto thread = juce::Thread::getCurrentThreadId();
        if (thread == hostThread || thread == audioThread.load())
            return;
        ++told;
        if (released.load())
            ++toldAfterRelease;
    }
};

TEST (LooperVst3Teardown, InstancesGoWhileTheirParametersMoveFromEveryThread)
{
    if (! Vst3Looper::isBuilt())
        GTEST_SKIP() << "no VST3 built at " << Vst3Looper::bundle().getFullPathName();

    // Presses and switches move other parameters (the focused loop's, or all of them when the
    // focus moves), whose changes go to the host from the plug-in's message thread; the knobs
    // move on the host's and the audio threads.
    const juce::StringArray moved { "Stop Current Loop", "Play Current Loop", "Rec Current Loop", "Add New Loop",
                                    "Next Loop", "Previous Loop", "Resync", "Sync Lock", "Sync to DAW", "Speed",
                                    "Stack Decay", "Loops" };
    constexpr int rounds = 30;
    juce::Random random (87);
    int toldInAll = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto host = std::make_unique<Vst3Looper>();
        ASSERT_NE (host->instance, nullptr);
        auto& instance = *host->instance;

        std::vector<juce::AudioProcessorParameter*> params;
        for (const auto& name : moved)
            if (auto* p = host->parameter (name))
                params.push_back (p);
        ASSERT_EQ (params.size(), (size_t) moved.size());
        HostEar ear;
        for (auto* p : instance.getParameters())
            p->addListener (&ear);

        // The audio thread: blocks of changing sizes, with automation points of its own.
        std::atomic<bool> playing { true };
        std::thread audio ([&, seed = random.nextInt()] {
            ear.audioThread = juce::Thread::getCurrentThreadId();
            juce::Random r (seed);
            juce::AudioBuffer<float> buffer (2, Vst3Looper::block);
            juce::MidiBuffer midi;
            for (bool last = false; ! last;)
            {
                last = ! playing.load();
                const int n = 1 + r.nextInt (Vst3Looper::block);
                buffer.setSize (2, n, false, false, true);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, 0.2f * (r.nextFloat() - 0.5f));
                // The last block moves every one of them: what they move in turn is still on its
                // way to the host when the host takes the instance out of play.
                if (last)
                    for (auto* p : params)
                        p->setValue (p->getValue() < 0.5f ? 1.0f : 0.0f);
                else if (r.nextInt (4) == 0)
                    params[(size_t) r.nextInt ((int) params.size())]->setValue (r.nextBool() ? 1.0f : 0.0f);
                instance.processBlock (buffer, midi);
                host->head.advance (n, Vst3Looper::rate);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

        // The host's own thread: values and gestures as its automation lanes and controls give them.
        const auto until = juce::Time::getMillisecondCounter() + 150 + (juce::uint32) random.nextInt (150);
        while (juce::Time::getMillisecondCounter() < until)
        {
            auto* p = params[(size_t) random.nextInt ((int) params.size())];
            p->beginChangeGesture();
            p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();
            juce::Thread::sleep (random.nextInt (3));
        }

        // The host stops the audio and takes the instance out of play; a moment later, or at
        // once, it removes it. From the release on the plug-in tells it nothing more.
        playing = false;
        audio.join();
        instance.releaseResources();
        ear.released = true;
        if (round % 2 == 0)
            juce::Thread::sleep (60);
        for (auto* p : instance.getParameters())
            p->removeListener (&ear);
        host.reset();
        EXPECT_EQ (ear.toldAfterRelease.load(), 0);
        toldInAll += ear.told.load();
    }
    EXPECT_GT (toldInAll, 0) << "the plug-in told the host of changes from its own thread while it played";
}
TEST (LooperVst3Teardown, AnInstanceNotYetInPlayTellsItsHostNothing)
{
    if (! Vst3Looper::isBuilt())
        GTEST_SKIP() << "no VST3 built at " << Vst3Looper::bundle().getFullPathName();

    // A session's state, with values away from the defaults.
    juce::MemoryBlock session;
    {
        Vst3Looper saved;
        ASSERT_NE (saved.instance, nullptr);
        for (const auto& name : { "Speed", "Stack Decay", "Tempo" })
            saved.automate (name, 0.9f);
        saved.runUntil (0.2, [] (juce::int64) { return 0.0f; });
        saved.instance->getStateInformation (session);
    }

    // A host restoring a session builds the instance and gives it its state; restoring moves
    // parameters whose changes wait in the plug-in's shared timer. The host may still be setting
    // the instance up on its own thread then, or remove it without ever putting it in play.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto instance = Vst3Looper::createInstance();
        ASSERT_NE (instance, nullptr);
        HostEar ear;
        for (auto* p : instance->getParameters())
            p->addListener (&ear);
        instance->setStateInformation (session.getData(), (int) session.getSize());
        juce::Thread::sleep (round % 2 == 0 ? 300 : 0);
        for (auto* p : instance->getParameters())
            p->removeListener (&ear);
        EXPECT_EQ (ear.told.load(), 0);

        // Once in play, what waited reaches the host.
        if (round == 3)
        {
            for (auto* p : instance->getParameters())
                p->addListener (&ear);
            instance->prepareToPlay (Vst3Looper::rate, Vst3Looper::block);
            for (int waited = 0; waited < 2000 && ear.told.load() == 0; waited += 10)
                juce::Thread::sleep (10);
            EXPECT_GT (ear.told.load(), 0) << "the restored values";
            instance->releaseResources();
            for (auto* p : instance->getParameters())
                p->removeListener (&ear);
        }
    }
}
TEST (LooperVst3Teardown, AHostSavesWhileLoopsComeAndGo)
{
    if (! Vst3Looper::isBuilt())
        GTEST_SKIP() << "no VST3 built at " << Vst3Looper::bundle().getFullPathName();

    Vst3Looper host;
    ASSERT_NE (host.instance, nullptr);
    auto* add = host.parameter ("Add New Loop");
    auto* clear = host.parameter ("Clear Current Loop");
    ASSERT_NE (add, nullptr);
    ASSERT_NE (clear, nullptr);

    // Automation adds empty loops and clears them again, which removes them: the plug-in's
    // message thread makes and deletes the loops. The host saves its session meanwhile (an
    // autosave), on its own thread, which walks the loops and writes each one's bar.
    std::atomic<bool> playing { true };
    std::thread audio ([&] {
        const auto silence = [] (juce::int64) { return 0.0f; };
        for (int k = 0; playing.load(); ++k)
        {
            auto* pressed = (k / 2) % 3 == 2 ? clear : add;
            pressed->setValue (k % 2 == 0 ? 1.0f : 0.0f);
            host.processBlock (silence);
        }
    });

    juce::Random random (11);
    int saves = 0;
    for (const auto until = juce::Time::getMillisecondCounter() + 3000; juce::Time::getMillisecondCounter() < until; ++saves)
    {
        juce::MemoryBlock saved;
        host.instance->getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 0u);
        juce::Thread::sleep (random.nextInt (3));
    }
    playing = false;
    audio.join();
    EXPECT_GT (saves, 10);
}
}   // namespace looper_vst3_test
