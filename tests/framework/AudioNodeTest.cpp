#include "framework/AudioNode.h"
#include "framework/MySharedData.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <array>

namespace audio_node_test
{
/** Sets the process-wide rate and block size that strips read, and a strip to test. */
struct StripFixture : public ::testing::Test
{
    juce::SharedResourcePointer<MySharedData> shared;
    std::unique_ptr<AudioNode> strip;

    void SetUp() override
    {
        shared->currentSampleRate = 44100.0;
        shared->currentBlockSize = 441;
        strip = std::make_unique<AudioNode> ("strip");
    }

    /** Runs blocks of constant 1 on both channels; returns the last block. */
    juce::AudioBuffer<float> runOnes (int blocks, int channels = 2, int blockSize = 441)
    {
        juce::AudioBuffer<float> b (channels, blockSize);
        for (int k = 0; k < blocks; ++k)
        {
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, blockSize);
            strip->processAudio (b);
        }
        return b;
    }
};

TEST (AudioNodePanLaw, GainsAtTheDocumentedPositions)
{
    struct Case { float position; float left; float right; };
    const Case cases[] = {
        { 0.0f, 1.4076f, 0.0f },   // hard left is clamped to 0.01
        { 0.01f, 1.4076f, 0.0f },
        { 0.25f, 1.2589f, 0.5012f },
        { 0.5f, 1.0f, 1.0f },
        { 0.75f, 0.5012f, 1.2589f },
        { 1.0f, 0.0f, 1.4076f },
    };
    for (const auto& c : cases)
    {
        const auto [l, r] = AudioNode::panGains (c.position);
        EXPECT_NEAR (l, c.left, 1e-4) << c.position;
        EXPECT_NEAR (r, c.right, 1e-4) << c.position;
        if (c.left == 0.0f)
        {
            EXPECT_EQ (l, 0.0f);
        }
        if (c.right == 0.0f)
        {
            EXPECT_EQ (r, 0.0f);
        }
    }
    EXPECT_NEAR (AudioNode::decibelsToGain (-80.0f), 0.0001f, 1e-9);
    EXPECT_EQ (AudioNode::decibelsToGain (-100.0f), 0.0f);
}

TEST_F (StripFixture, SettledStripAppliesPanVolumeAndMuteToTheAudio)
{
    struct Case { const char* what; float pan; float volumeDb; bool mute; bool invertPan; float left; float right; };
    const Case cases[] = {
        { "centre", 0.5f, 0.0f, false, false, 1.0f, 1.0f },
        { "pan -50 %", 0.25f, 0.0f, false, false, 1.2589f, 0.5012f },
        { "hard left", 0.0f, 0.0f, false, false, 1.4076f, 0.0f },
        { "inverted hard left acts as hard right", 0.0f, 0.0f, false, true, 0.0f, 1.4076f },
        { "-80 dB", 0.5f, -80.0f, false, false, 0.0001f, 0.0001f },
        { "muted", 0.5f, 0.0f, true, false, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        strip = std::make_unique<AudioNode> ("strip");
        strip->pan.updateValue (c.pan, false, 0.0);
        strip->pan.inverted = c.invertPan;
        strip->volume.setParamValue (c.volumeDb);
        strip->mute.updateValue (c.mute ? 1.0f : 0.0f, false, 0.0);
        strip->solo.updateValue (1.0f, false, 0.0);   // kept for owners, never acted on

        const auto out = runOnes (11);
        EXPECT_NEAR (out.getSample (0, 440), c.left, 1e-4) << c.what;
        EXPECT_NEAR (out.getSample (1, 440), c.right, 1e-4) << c.what;
        if (c.right == 0.0f)
        {
            EXPECT_EQ (out.getSample (1, 440), 0.0f) << c.what;
        }
    }
}

TEST_F (StripFixture, RampTakes4410SamplesAt44100)
{
    // A new strip fades in from silence over 100 ms.
    auto b = runOnes (9);
    EXPECT_LT (b.getSample (0, 440), 1.0f);
    EXPECT_GT (b.getSample (0, 440), 0.85f);

    b = runOnes (1);
    EXPECT_NEAR (b.getSample (0, 440), 1.0f - 1.0f / 4410.0f, 1e-5);
    EXPECT_FALSE (strip->gainLeft.isSmoothing());

    b = runOnes (1);
    for (int i = 0; i < 441; ++i)
        ASSERT_EQ (b.getSample (0, i), 1.0f);

    // 48 kHz: 4800 steps, restarted from where the ramp stands.
    shared->currentSampleRate = 48000.0;
    strip->mute.updateValue (1.0f, false, 0.0);
    runOnes (47, 2, 100);
    EXPECT_TRUE (strip->gainLeft.isSmoothing());
    runOnes (1, 2, 100);
    EXPECT_FALSE (strip->gainLeft.isSmoothing());
    b = runOnes (1, 2, 100);
    EXPECT_EQ (b.getMagnitude (0, 0, 100), 0.0f);
}

TEST_F (StripFixture, MetersAndQueuesSeeTheStripsOutput)
{
    // Read once, as a meter and a scope on screen do every frame.
    strip->getOutputLevel (2);
    strip->scopeReads.markRead();
    strip->mute.updateValue (1.0f, false, 0.0);
    runOnes (12);
    // Muted output still reaches the meters and the scope queues, as silence.
    EXPECT_EQ (strip->getOutputLevel (2), 0.0f);
    EXPECT_GT (strip->levelQueueLeft->getNumReady(), 0);

    strip->mute.updateValue (0.0f, false, 0.0);
    runOnes (30);
    EXPECT_NEAR (strip->getOutputLevel (0), 1.0f, 1e-3);
    EXPECT_NEAR (strip->getOutputLevel (2), 1.0f, 1e-3);

    // One channel: only the left side is scaled and metered.
    const int rightBefore = strip->levelQueueRight->getNumReady();
    runOnes (1, 1);
    EXPECT_EQ (strip->levelQueueRight->getNumReady(), rightBefore);

    // A buffer marked clear is not touched but is still metered.
    juce::AudioBuffer<float> cleared (2, 441);
    cleared.clear();
    std::vector<float> sink (AudioNode::levelQueueSize);
    strip->levelQueueLeft->readFrom (sink.data(), AudioNode::levelQueueSize);
    strip->scopeReads.markRead();
    const int leftBefore = strip->levelQueueLeft->getNumReady();
    strip->processAudio (cleared);
    EXPECT_TRUE (cleared.hasBeenCleared());
    EXPECT_GT (strip->levelQueueLeft->getNumReady(), leftBefore);
}

TEST_F (StripFixture, QueuesNobodyReadsAreLeftAloneUntilTheyFillAndFedAgainOnTheNextRead)
{
    // Scope queues, then the meters, whose kept samples count as pending until their next update.
    LockFreeQueue* queues[] = { strip->levelQueueLeft.get(), strip->levelQueueRight.get() };
    const auto ready = [&] {
        return std::array<int, 4> { strip->rmsLeft.getNumPending(), strip->rmsRight.getNumPending(), queues[0]->getNumReady(), queues[1]->getNumReady() };
    };
    std::vector<float> sink (AudioNode::levelQueueSize);
    const auto drain = [&] {
        for (auto* queue : queues)
            queue->readFrom (sink.data(), (int) sink.size());
    };

    runOnes (10);
    EXPECT_EQ (ready(), (std::array<int, 4> { 0, 0, 0, 0 })) << "never read";

    // After a read the writer goes on until each queue is full, as if it had never stopped; a
    // meter keeps well over its largest window before it stops.
    strip->getOutputLevel (2);
    strip->scopeReads.markRead();
    runOnes (1);
    EXPECT_EQ (ready(), (std::array<int, 4> { 441, 441, 441, 441 }));
    runOnes (300);
    const auto full = ready();
    EXPECT_EQ (full[2], queues[0]->getTotalSize() - 1);
    EXPECT_EQ (full[3], queues[1]->getTotalSize() - 1);
    EXPECT_GT (full[0], 2 * RunningRMS::maxPreparedWindow);
    EXPECT_LT (full[0], 301 * 441) << "a meter nobody reads is left alone";
    EXPECT_EQ (full[1], full[0]);
    EXPECT_EQ (strip->getOutputLevel (2), 0.0f) << "a returning reader starts from silence, not from what played before it went";

    // Drained without a read of their own, the scope queues stay empty; the read of the meters
    // reopens only them.
    drain();
    runOnes (5);
    strip->getOutputLevel (2);
    runOnes (1);
    EXPECT_EQ (ready(), (std::array<int, 4> { 441, 441, 0, 0 })) << "only the meters were read";
}

TEST_F (StripFixture, LearnedControllerMovesVolumeAndScenesRoundTrip)
{
    strip->volume.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0.0f });
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
    strip->processMidi (in, out);
    EXPECT_EQ (strip->volume.getValueObject()->value.load(), -80.0f);

    strip->pan.updateValue (0.2f, false, 0.0);
    strip->mute.updateValue (1.0f, false, 0.0);
    strip->solo.updateValue (1.0f, false, 0.0);
    juce::ValueTree scene ("outNode");
    strip->saveScene (scene);
    for (auto* type : { "Volume", "Pan", "Mute", "Solo" })
        EXPECT_TRUE (scene.getChildWithName (type).isValid()) << type;

    AudioNode other ("other");
    other.loadScene (scene);
    EXPECT_NEAR (other.volume.getValueObject()->value.load(), -80.0f, 1e-3);
    EXPECT_NEAR (other.pan.getValue(), 0.2f, 1e-5);
    EXPECT_EQ (other.mute.getValueObject()->value.load(), 1.0f);
    EXPECT_EQ (other.solo.getValueObject()->value.load(), 1.0f);
}
}   // namespace audio_node_test
