// Project and preset loads into a looper whose window is open: the load-save worker changes the
// players while the pads paint them every frame and a host runs blocks on its own thread.
#include "LooperRig.h"
#include "TestHelpers.h"
#include "Vst3Looper.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using namespace looper_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace looper_state_load_test
{
/** A state chunk of the looper with only its first `loops` players. */
juce::MemoryBlock withLoops (const juce::MemoryBlock& chunk, int loops)
{
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    auto root = tree.getChildWithName ("Varnock");
    for (int i = root.getNumChildren(); --i >= 0;)
    {
        const auto type = root.getChild (i).getType().toString();
        for (const auto* prefix : { "playerMidi", "player" })
            if (type.startsWith (prefix) && type.substring ((int) std::strlen (prefix)).containsOnly ("0123456789")
                && type.substring ((int) std::strlen (prefix)).getIntValue() >= loops)
            {
                root.removeChild (i, nullptr);
                break;
            }
    }
    juce::MemoryBlock out;
    juce::MemoryOutputStream stream (out, false);
    tree.writeToStream (stream);
    return out;
}

/** The looper with eight loops, the first three of them recorded, and chunks of it with 1 to 8. */
struct EightLoops
{
    EightLoops()
    {
        l.recordTones (2);
        while (l.looper.players.size() < 8)
            l.looper.addNewLoop();
        juce::MemoryBlock full;
        l.looper.getStateInformation (full);
        for (int n = 1; n <= 8; ++n)
            chunks.push_back (withLoops (full, n));
    }

    /** Players now, and loops 1 and 2 with their takes when the chunk holds them. */
    bool holds (int loops)
    {
        if (l.looper.isLoading() || l.looper.players.size() != loops)
            return false;
        for (int k = 1; k < juce::jmin (3, loops); ++k)
            if (l.player (k).getClipLength() != bar || l.player (k).isLoading())
                return false;
        return true;
    }

    Looper l;
    std::vector<juce::MemoryBlock> chunks;
};

/** A host's audio thread: blocks of varying size, at about real time, until told to stop. */
class HostThread
{
public:
    explicit HostThread (Looper& l) : looper (l), audio ([this] { run(); }) {}
    ~HostThread()
    {
        stop = true;
        audio.join();
    }

private:
    void run()
    {
        juce::Random sizes (75);
        while (! stop.load())
        {
            const int n = 1 + sizes.nextInt (looper.h.buffer.getNumSamples());
            looper.h.processSamples (n, looper_testing::sine);
            std::this_thread::sleep_for (std::chrono::microseconds (10 * n));
        }
    }

    Looper& looper;
    std::atomic<bool> stop { false };
    std::thread audio;
};

// With the window on screen and its pads painting every frame, a host's thread running blocks and
// the load-save worker applying one state after another (1 to 8 loops, from 8 down to 1 among them),
// no player is deleted while a pad can still reach it, and the last state is the one held.
TEST (LooperStateLoad, TwoHundredLoadsWhileTheWindowPaintsAndTheHostPlays)
{
    EightLoops rig;
    auto& looper = rig.l.looper;
    std::unique_ptr<juce::AudioProcessorEditor> editor (looper.createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    HostThread host (rig.l);
    runMessageLoopFor (200);

    juce::Random pick (2026);
    int last = 8;
    for (int k = 0; k < 200; ++k)
    {
        // Every other load falls from eight loops to one; the rest are of any size.
        last = k % 2 == 0 ? 8 : (k % 4 == 1 ? 1 : 1 + pick.nextInt (8));
        const int appliedBefore = looper.getNumStatesApplied();
        looper.setStateInformation (rig.chunks[(size_t) last - 1].getData(), (int) rig.chunks[(size_t) last - 1].getSize());
        // Most loads run to their end while the pads paint; some are cut short by the next one.
        if (k % 5 != 4)
            ASSERT_TRUE (runMessageLoopUntil ([&] { return looper.getNumStatesApplied() > appliedBefore; }, 20000)) << k;
        runMessageLoopFor (pick.nextInt (30));
    }
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.holds (last); }, 20000)) << looper.players.size() << " players, " << last << " wanted";
    EXPECT_GE (looper.getFocusedPlayerIndex(), 0);
    editor.reset();
}

/** The players a state chunk of the looper holds. */
int loopsIn (const void* data, size_t size)
{
    auto root = juce::ValueTree::readFromData (data, size).getChildWithName ("Varnock");
    int n = 0;
    for (const auto& child : root)
        if (const auto type = child.getType().toString(); type.startsWith ("player") && type.substring (6).containsOnly ("0123456789"))
            ++n;
    return n;
}

// The same through the built VST3, with its editor embedded in a window on the display: the
// host's thread runs blocks of varying size at real time, and the host sets the plug-in's state
// from its message thread as a project load does, 200 times, from 8 loops down to 1 among them.
using looper_vst3_test::LooperVst3;
TEST_F (LooperVst3, TwoHundredLoadsWhileTheEditorIsOpen)
{
    // The states come from the product in this process; their loops' audio lies in the product's
    // folder, which the plug-in reads too.
    EightLoops rig;
    std::vector<juce::MemoryBlock> states;
    for (const auto& chunk : rig.chunks)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
        states.emplace_back();
        juce::AudioProcessor::copyXmlToBinary (xml, states.back());
    }

    auto& host = *loaded;
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::Random sizes (74);
        auto due = juce::Time::getMillisecondCounterHiRes();
        while (! stop.load())
        {
            const int n = 1 + sizes.nextInt (looper_vst3_test::Vst3Looper::block);
            juce::AudioBuffer<float> block (host.buffer.getArrayOfWritePointers(), 2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, 0.25f * (float) std::sin (0.05 * (double) (host.samples + i)));
            host.instance->processBlock (block, host.midi);
            host.samples += n;
            host.head.advance (n, looper_vst3_test::Vst3Looper::rate);
            due += 1000.0 * n / looper_vst3_test::Vst3Looper::rate;
            if (const auto wait = due - juce::Time::getMillisecondCounterHiRes(); wait > 1.0)
                juce::Thread::sleep ((int) wait);
        }
    });
    runMessageLoopFor (500);

    juce::Random pick (2027);
    int last = 8;
    for (int k = 0; k < 200; ++k)
    {
        last = k % 2 == 0 ? 8 : (k % 4 == 1 ? 1 : 1 + pick.nextInt (8));
        host.instance->setStateInformation (states[(size_t) last - 1].getData(), (int) states[(size_t) last - 1].getSize());
        // Some loads run to their end while the editor paints; others are cut short by the next.
        runMessageLoopFor (k % 5 == 4 ? pick.nextInt (30) : 100 + pick.nextInt (400));
    }

    // The plug-in ends holding the last state's loops.
    const auto held = [&] {
        juce::MemoryBlock state;
        host.instance->getStateInformation (state);
        juce::MemoryBlock chunk;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                chunk.fromBase64Encoding (component->getAllSubText());
        return loopsIn (chunk.getData(), chunk.getSize());
    };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return held() == last; }, 20000)) << held() << " loops, " << last << " wanted";
    stop = true;
    audio.join();
    editor.reset();
}

// A host that sets a value and restores its project over it, reading the value back as soon
// as the restore returns, for every parameter in turn and again and again, as pluginval does.
// The plug-in's messages run on a thread of their own, where the loops answer a change of their
// switches by writing them back, and where a "Resync" let go under "Sync Lock" resyncs the loop
// and marks "Resync" again. The host reads back what it read before it set the value, and what
// it reads stays once the plug-in's message thread has had its turn.
TEST_F (LooperVst3, AHostReadsBackAtOnceWhatItRestoredOverItsChanges)
{
    auto& host = *loaded;
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : host.instance->getParameters())
        if (p != host.instance->getBypassParameter() && p->isAutomatable())
            parameters.push_back (p);
    ASSERT_GE (parameters.size(), 19u);

    juce::MemoryBlock state;
    host.instance->getStateInformation (state);
    juce::Random random (96);
    int misses = 0;
    for (int round = 0; round < 20 && misses < 5; ++round)
        for (auto* p : parameters)
        {
            const float before = p->getValue();
            p->setValue (random.nextFloat());
            host.instance->setStateInformation (state.getData(), (int) state.getSize());
            const float after = p->getValue();
            if (std::abs (after - before) > 0.1f)
            {
                ++misses;
                ADD_FAILURE() << p->getName (64) << " read " << after << " after the restore, " << before << " before, round " << round;
            }
        }

    std::vector<float> read;
    for (auto* p : parameters)
        read.push_back (p->getValue());
    runMessageLoopFor (500);
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), read[i], 0.1f) << parameters[i]->getName (64) << " once the messages ran";
}

/** Counts the change messages of a broadcaster. */
struct Heard : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A load told to stop wherever it waits for the message thread leaves every player either in the
// list and heard by the looper, or out of it and deleted once the message thread has had its
// turn: none is left half unlisted, none outlives that turn. The message thread lets the load run a
// little longer each time before it stops answering, so the stop lands at each of the load's
// waits in turn, until the load runs through.
TEST (LooperStateLoad, ALoadStoppedAtAnyOfItsWaitsLeavesEachPlayerListedOrToTheMessageThread)
{
    Looper l;
    auto& looper = l.looper;
    juce::ValueTree oneLoop ("state");
    looper.saveScene (oneLoop);

    struct Loader : juce::Thread
    {
        explicit Loader (std::function<void()> f) : juce::Thread ("scene loader"), job (std::move (f)) {}
        void run() override { job(); }
        std::function<void()> job;
    };

    std::set<int> outcomes;
    bool ranThrough = false;
    for (int step = 0; step < 400 && ! ranThrough; ++step)
    {
        while (looper.players.size() < 4)
            looper.addNewLoop();
        runMessageLoopFor (20);
        std::vector<juce::WeakReference<SamplePlayer>> before;
        for (int i = 0; i < looper.players.size(); ++i)
            before.emplace_back (looper.players[i]);

        Loader loader ([&] { looper.loadScene (oneLoop.createCopy()); });
        loader.startThread();
        runMessageLoopFor (step / 4);
        // The loader now waits for a lock this thread no longer gives, or has run through.
        juce::Thread::sleep (30 * testing_helpers::slowdown);
        ranThrough = ! loader.isThreadRunning();
        loader.signalThreadShouldExit();
        ASSERT_TRUE (loader.waitForThreadToExit (10000)) << step;
        outcomes.insert (looper.players.size());

        // Out of the list, a player is gone or waits for the message thread, which may already have
        // had its turn while it let the load run.
        int listed = 0;
        for (auto& p : before)
            if (p != nullptr && looper.players.indexOf (p.get()) >= 0)
                ++listed;
        EXPECT_EQ (listed, looper.players.size()) << step;

        testing_helpers::runPostedMessages();
        runMessageLoopFor (50);
        for (auto& p : before)
        {
            if (p != nullptr)
                EXPECT_GE (looper.players.indexOf (p.get()), 0) << step << ": a player out of the list outlived the message thread's turn";
        }

        // Every listed player is still heard whole: its change reaches the looper.
        Heard heard;
        looper.addChangeListener (&heard);
        for (int i = 0; i < looper.players.size(); ++i)
        {
            const int was = heard.count;
            looper.players[i]->sendSynchronousChangeMessage();
            runMessageLoopUntil ([&] { return heard.count > was; }, 2000);
            EXPECT_GT (heard.count, was) << step << ": player " << i << " is no longer heard";
        }
        looper.removeChangeListener (&heard);
        ASSERT_GE (looper.getFocusedPlayerIndex(), 0) << step;
    }
    EXPECT_TRUE (ranThrough);
    // The stops landed before, between and after the players went.
    EXPECT_GE (outcomes.size(), 2u);
}

/** Every node of a tree, depth first. */
void collectNodes (juce::ValueTree node, std::vector<juce::ValueTree>& nodes)
{
    nodes.push_back (node);
    for (auto child : node)
        collectNodes (child, nodes);
}

/** A damaged copy of a chunk: cut short, with bits flipped, with its tree mutated, or spliced with another chunk. */
juce::MemoryBlock damage (const juce::MemoryBlock& good, const juce::MemoryBlock& other, int kind, juce::Random& random)
{
    juce::MemoryBlock bad (good);
    const auto size = (int) good.getSize();
    switch (kind)
    {
        case 0:
            bad.setSize ((size_t) random.nextInt (size));
            break;
        case 1:
            for (int k = 1 + random.nextInt (8); --k >= 0;)
                bad[random.nextInt (size)] ^= (char) (1 << random.nextInt (8));
            break;
        case 2:
        {
            auto tree = juce::ValueTree::readFromData (good.getData(), good.getSize());
            for (int k = 1 + random.nextInt (6); --k >= 0;)
            {
                std::vector<juce::ValueTree> nodes;
                collectNodes (tree, nodes);
                auto node = nodes[(size_t) random.nextInt ((int) nodes.size())];
                if (random.nextBool() && node.getParent().isValid())
                    node.getParent().removeChild (node, nullptr);
                else if (node.getNumProperties() > 0)
                {
                    const auto name = node.getPropertyName (random.nextInt (node.getNumProperties()));
                    const juce::var junk[] = { -1, 1.0e12, "", "../../x", random.nextInt(), juce::var() };
                    node.setProperty (name, junk[random.nextInt (6)], nullptr);
                }
            }
            bad.reset();
            juce::MemoryOutputStream stream (bad, false);
            tree.writeToStream (stream);
            break;
        }
        default:
        {
            const int cut = random.nextInt (size);
            const int from = random.nextInt ((int) other.getSize());
            bad.setSize ((size_t) cut);
            bad.append (static_cast<const char*> (other.getData()) + from, other.getSize() - (size_t) from);
            break;
        }
    }
    return bad;
}

// Damaged chunks never leave the looper without a player (the current-loop parameters act on the
// focused one), and the good chunk that follows every tenth of them comes back whole, each loop
// with its take.
TEST (LooperStateLoad, DamagedChunksKeepAPlayerAndTheGoodOneAfterThemRestoresWhole)
{
    Looper l;
    auto& looper = l.looper;
    l.recordTones (2);
    juce::MemoryBlock good, oneLoop;
    looper.getStateInformation (good);
    oneLoop = withLoops (good, 1);

    const auto settle = [&] {
        runMessageLoopFor (5);
        return runMessageLoopUntil ([&] { return ! looper.isLoading(); }, 20000);
    };

    juce::Random random (75);
    for (int k = 0; k < 1000 / testing_helpers::slowdown; ++k)
    {
        const auto bad = damage (good, oneLoop, k % 4, random);
        looper.setStateInformation (bad.getData(), (int) bad.getSize());
        ASSERT_TRUE (settle()) << k;
        ASSERT_GE (looper.players.size(), 1) << k << ", damage of kind " << k % 4;
        ASSERT_GE (looper.getFocusedPlayerIndex(), 0) << k;

        if (k % 10 == 9)
        {
            looper.setStateInformation (good.getData(), (int) good.getSize());
            ASSERT_TRUE (runMessageLoopUntil ([&] { return l.loopsRestored (2); }, 20000))
                << k << ": " << looper.players.size() << " players, clips " << (looper.players.size() > 2 ? l.player (2).getClipLength() : -1);
        }
    }
}
/** A looper's "Stack Decay" in dB as the gain a pass keeps. */
float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

/** A loop restored from a project stacks with the decay its state stored for it, or, when its
    state stores none, with the restored looper's; a change of the looper's value then reaches
    every loop and the spare a take would start in. */
TEST (LooperStateLoad, ARestoredLoopKeepsItsStoredStackDecayOrTakesTheLoopers)
{
    juce::MemoryBlock stored, withoutDecay;
    {
        Looper saved;
        saved.recordTones (1);
        saved.looper.getControlParameter (VarnockProcessor::stackDecayParam)->setParamValue (-12.0f);
        saved.settle();
        ASSERT_NEAR (saved.player (1).getStackKeep(), gainOf (-12.0f), 1.0e-4f);
        auto& own = saved.player (1).param (SamplePlayer::stackDecayParam);
        own.setParamValue (0.25f);
        saved.looper.getStateInformation (stored);

        auto tree = juce::ValueTree::readFromData (stored.getData(), stored.getSize());
        auto node = tree.getChildWithName ("Varnock").getChildWithName ("player1").getChildWithName ("samplePlayer");
        ASSERT_TRUE (node.getChildWithName (own.id).hasProperty ("value"));
        node.removeChild (node.getChildWithName (own.id), nullptr);
        juce::MemoryOutputStream out (withoutDecay, false);
        tree.writeToStream (out);
    }

    struct Case
    {
        const char* what;
        const juce::MemoryBlock& state;
        float keep;
    };
    for (const auto& c : { Case { "its own decay stored", stored, 0.25f }, Case { "no decay of its own stored", withoutDecay, gainOf (-12.0f) } })
    {
        SCOPED_TRACE (c.what);
        Looper l;
        l.looper.setStateInformation (c.state.getData(), (int) c.state.getSize());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return l.loopsRestored (1); }, 20000));
        l.settle();
        EXPECT_NEAR (l.player (1).getStackKeep(), c.keep, 1.0e-4f);
        EXPECT_NEAR (l.player (0).getStackKeep(), gainOf (-12.0f), 1.0e-4f) << "the first loop's, as saved";

        l.looper.getControlParameter (VarnockProcessor::stackDecayParam)->setParamValue (-3.0f);
        l.settle();
        for (int k = 0; k < l.looper.players.size(); ++k)
            EXPECT_NEAR (l.player (k).getStackKeep(), gainOf (-3.0f), 1.0e-4f) << k;
        ASSERT_NE (l.looper.players.getSpare(), nullptr);
        EXPECT_NEAR (l.looper.players.getSpare()->getStackKeep(), gainOf (-3.0f), 1.0e-4f) << "the spare";
    }
}

/** A host that sets values and presses from a thread of its own, then restores a state there,
    as pluginval does while the plug-in's messages run on a thread of their own: what it set
    before the restore and what still waits for the message thread (a press that may move the
    focus, and the current-loop values queued behind it) is superseded by the restore. Acting
    after it, they would put the focus, the loops or the current loop's values back where the
    host had set them before it restored. */
TEST (LooperStateLoad, WhatAHostSetBeforeItRestoresAStateIsSupersededByIt)
{
    using P = VarnockProcessor;
    struct Case
    {
        const char* press;
        int command;
        int valueIndex;
        float value;
    };
    const Case cases[] = {
        { "Add New Loop", P::addNewLoopParam, P::playSpeedParam, 0.9f },
        { "Next Loop", P::nextLoopParam, P::tempoParam, 0.1f },
        { "Previous Loop", P::previousLoopParam, P::pitchParam, 0.8f },
        { "Clear Current Loop", P::clearCurrentLoopParam, P::resyncParam, 0.0f },
        { "Rec New Loop", P::recNewLoopParam, P::syncLoopParam, 0.0f },
        { "Stack New Loop", P::stackNewLoopParam, P::recCurrentLoopParam, 1.0f },
    };
    const int currentLoopValues[] = { P::recCurrentLoopParam, P::stackCurrentLoopParam, P::playSpeedParam, P::tempoParam,
                                      P::pitchParam, P::resyncParam, P::syncLoopParam };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.press);
        Looper l;
        l.recordTones (2);
        juce::MemoryBlock chunk;
        l.looper.getStateInformation (chunk);
        const int loops = l.looper.players.size(), focused = l.looper.getFocusedPlayerIndex();
        std::map<int, float> before;
        for (int i : currentLoopValues)
            before[i] = l.hostParam (i).getValue();

        const auto expectRestored = [&] (const char* when) {
            EXPECT_EQ (l.looper.players.size(), loops) << when;
            EXPECT_EQ (l.looper.getFocusedPlayerIndex(), focused) << when;
            for (int i : currentLoopValues)
                EXPECT_NEAR (l.hostParam (i).getValue(), before[i], 1.0e-4f) << l.hostParam (i).getName (64) << ", " << when;
        };

        const int applied = l.looper.getNumStatesApplied();
        const auto treeBefore = l.looper.getStateTree();
        std::atomic<bool> restored { false };
        std::thread host ([&] {
            l.press (c.command);
            l.hostParam (c.valueIndex).setValueNotifyingHost (c.value);
            l.looper.setStateInformation (chunk.getData(), (int) chunk.getSize());
            restored = true;
        });
        // The message thread holds still until the restore has begun, so what the host set
        // still waits for it; then it runs, as a host's does, while the restore waits for its turn.
        while (l.looper.getStateTree() == treeBefore && ! restored.load())
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return restored.load(); }, 20000));
        host.join();

        // The host reads its values back at once; the message thread then hands on what waited.
        DeferredNotifier::flushPending();
        expectRestored ("as the message thread first hands on what waited");
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            l.run (256);
            return l.looper.getNumStatesApplied() > applied && ! l.looper.isLoading();
        }, 20000));
        l.settle();
        expectRestored ("once the state is applied");
    }
}
}   // namespace looper_state_load_test
