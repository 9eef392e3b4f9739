/*
 * Drives the audio-visual effect and its editor: samples must come out bit for bit, a scene load
 * must do no more than notify listeners, preparing must start the history thread, and the editor
 * must show one of three views at a time. Tests that process audio write the transport into the
 * effect's shared data before a block and advance it afterwards, so the effect sees continuous
 * time. The last test joins these parts: one thread processes blocks while the main thread resizes
 * the analyser and paints, and allocations and blocking locks are counted around the processing
 * call.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/eq/AnalyserTestHelpers.h"
#include "effects/eq/AudioVisual_UI.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>
#include <thread>

using namespace analyser_testing;

namespace
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Sanitized code runs many times slower: fewer seconds of audio, fewer paints and smaller
// transforms (each new size remakes 128 history frames), as many swaps.
constexpr int audioSeconds = 3, paintEvery = 20;
constexpr int resolutions[] = { 256, 512, 128, 1024, 64 };
#else
// At 48 kHz in blocks of 256, 30 seconds make 5625 blocks and the sanitized 3 seconds make 562.
// With paintEvery at 20, changes 0, 20 up to 180 paint, which is 10 rounds instead of 200.
constexpr int audioSeconds = 30, paintEvery = 1;
// No size equals its neighbour, also where the list wraps round, so each call asks for a different
// size. The run ends on the last entry, because change 199 picks index 199 % 5 = 4.
constexpr int resolutions[] = { 1024, 4096, 16384, 2048, 8192 };
#endif

/** Counts the change messages a broadcaster sends. */
struct Changes : juce::ChangeListener
{
    // Registers itself by address, so the broadcaster must outlive this object; declare it after
    // the effect it watches.
    explicit Changes (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~Changes() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
}   // namespace

TEST (AudioVisual, TheBlockPassesBitForBitAtAnyLengthAndRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Transport transport;
        transport.rate = rate;
        AudioVisualAP effect;
        transport.apply (*effect.sharedData);
        effect.prepareToPlay (rate, 512);
        juce::Random random (7);
        juce::MidiBuffer midi;
        // 4096 is eight times the 512 samples announced to prepareToPlay, so longer blocks than
        // promised must pass too.
        for (int length : { 1, 64, 512, 4096 })
        {
            juce::AudioBuffer<float> block (2, length);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    block.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            // The copy allocates, so it has to be made before the counter starts.
            juce::AudioBuffer<float> original (block);
            ScopedAllocationCounter counter;
            effect.processBlock_internal (block, midi);
            EXPECT_EQ (counter.getCount(), 0u) << rate << " " << length;
            // Comparing bytes also tells 0.0 from -0.0, which a float comparison would take as
            // equal.
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), sizeof (float) * (size_t) length), 0) << rate << " " << length;
            transport.advance (length);
            transport.apply (*effect.sharedData);
        }
        EXPECT_GT (effect.analyser.inputPipe.queue->getNumReady(), 0) << "the analyser saw the blocks";
    }
}

TEST (AudioVisual, HasNoSceneOfItsOwnAndALoadOnlyTellsItsListeners)
{
    AudioVisualAP effect;
    Changes changes (effect);
    juce::ValueTree scene ("scene");
    scene.setProperty ("x", 1, nullptr);
    const auto before = scene.createCopy();
    effect.loadScene (scene);
    effect.saveScene (scene);
    // A change message sent asynchronously reaches its listener through the message loop, so the
    // loop must run before the count is read.
    testing_helpers::runPostedMessages();
    EXPECT_EQ (changes.count, 1);
    // Saving must neither add to the tree nor drop the property that was already there.
    EXPECT_TRUE (scene.isEquivalentTo (before));
    EXPECT_EQ (effect.analyser.getSize(), 4096);
    EXPECT_TRUE (effect.analyser.barCapture.load());
}

TEST (AudioVisual, TheHistoryRunsOncePreparedBeforeAnyBlock)
{
    AudioVisualAP effect;
    EXPECT_FALSE (effect.history.isThreadRunning());
    effect.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (effect.history.isThreadRunning());
    EXPECT_EQ (effect.history.getThreadName(), "Frame Allocator");
}

TEST (AudioVisual, TheEditorOpensOnTheScopeAndShowsOneViewAtATime)
{
    StyleSheet::installIfMissing();
    AudioVisualAP effect;
    std::unique_ptr<juce::Component> ui (effect.createNativeUI());
    auto& editor = dynamic_cast<AudioVisual_UI&> (*ui);
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 300);
    EXPECT_TRUE ((bool) editor.getProperties()["miniview"]);
    EXPECT_EQ (editor.viewSelector.getText(), "Input");

    struct Case
    {
        int id;
        bool scope, spectrum, spectrogram;
    };
    for (auto c : { Case { 1, true, false, false }, Case { 3, false, false, true }, Case { 2, false, true, false } })
    {
        // View 1 is checked as the editor opened, without selecting it, so a wrong starting view
        // can't be hidden. The synchronous notification switches the view before the call returns.
        if (c.id != 1)
            editor.viewSelector.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (editor.scope.isVisible(), c.scope) << c.id;
        EXPECT_EQ (editor.spectrumView.isVisible(), c.spectrum) << c.id;
        EXPECT_EQ (editor.spectrogram.isVisible(), c.spectrogram) << c.id;
    }

    editor.setSize (400, 300);
    // The selector stays centred: (400 - 60) / 2 = 170.
    EXPECT_EQ (editor.viewSelector.getBounds(), juce::Rectangle<int> (170, 4, 60, 17));
    EXPECT_EQ (editor.spectrogram.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.spectrogram.displayMode.getBounds(), juce::Rectangle<int> (4, 4, 100, 20));
}

TEST (AudioVisual, RunsWithoutAllocatingOrLockingWhileItsResolutionChangesAndItsViewsPaint)
{
    StyleSheet::installIfMissing();
    Transport transport;
    AudioVisualAP effect;
    transport.apply (*effect.sharedData);
    effect.prepareToPlay (48000.0, 256);

    std::unique_ptr<juce::Component> ui (effect.createNativeUI());
    auto& editor = dynamic_cast<AudioVisual_UI&> (*ui);
    juce::Component window;
    window.setBounds (0, 0, 600, 300);
    // The window doesn't own the editor; ui does. As the window is declared later, it is destroyed
    // first and lets go of a living child.
    window.addAndMakeVisible (editor);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    // The views paint here, when the test says: the display's own repaints of the whole window
    // would only slow the sanitized runs down.
    effect.sharedData->noGraphPainting = true;

    constexpr int blocks = audioSeconds * 48000 / 256;
    std::atomic<int> done { 0 };
    std::atomic<bool> changesDone { false };
    std::size_t allocations = 0, locks = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        // The thread advances its own copy of the transport, so the position isn't shared with the
        // main thread.
        auto t = transport;
        // Runs for the full number of blocks and then on until the changes are over, so the
        // resizing never happens beside an idle audio thread.
        for (int b = 0; b < blocks || ! changesDone.load(); ++b)
        {
            t.apply (*effect.sharedData);
            fillSine (block, 220.0 * (1 + b % 5), 48000.0, t.timeInSamples, 0.5f);
            {
                ScopedAllocationCounter counter;
                effect.processBlock (block, midi);
                // The first 200 blocks, about 1.07 seconds of audio, are a warm-up and aren't
                // counted. The totals need no atomics, as they are read after the join.
                if (b >= 200)
                    allocations += counter.getAllocations() + counter.getFrees(), locks += counter.getBlockingLocks();
            }
            t.advance (256);
            done = b + 1;
            // The pause lies outside the counted scope and gives the other threads a turn every
            // 4096 samples.
            if (b % 16 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    juce::Image canvas (juce::Image::ARGB, 600, 300, true);
    for (int change = 0; change < 200; ++change)
    {
        effect.analyser.setResolution (resolutions[change % 5]);
        // Three views against five sizes meet in each of their 15 pairings within 15 changes.
        editor.showView (1 + change % 3);
        // The three views paint whichever one is showing, so hidden ones also read their data
        // while audio runs.
        for (auto* view : std::initializer_list<SyncRepaintComponent*> { &editor.scope, &editor.spectrumView, &editor.spectrogram })
        {
            if (change % paintEvery != 0)
                break;
            view->frameDue = true;
            juce::Graphics g (canvas);
            view->paint (g);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    // Must come before the join: the audio loop doesn't end until it sees this flag.
    changesDone = true;
    audio.join();

    EXPECT_GE (done.load(), blocks);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (effect.analyser.getSize(), resolutions[4]);
    EXPECT_TRUE (effect.history.isThreadRunning());
    effect.sharedData->noGraphPainting = false;
}
