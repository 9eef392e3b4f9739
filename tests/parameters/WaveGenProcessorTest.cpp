/*
 * Runs the LFO as an audio processor in blocks of 10 ms and checks its samples, its rate units,
 * its parameters and its stored scene. The rig joins the processor to a fake play head: run()
 * processes a block at the current host position and then moves the host on by the same length.
 * Since the oscillator and its gains carry on from block to block, the number of blocks already
 * run decides what a sample should be. Tests that change parameters through listeners must also
 * run the message loop.
 */
#include "framework/KnobGlide.h"
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "WaveGeneratorWait.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenProcessor.h"

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

struct LfoRig
{
    LfoRig()
    {
        lfo = std::make_unique<WaveGenProcessor>();
        lfo->setPlayHead (&host);
        lfo->prepareToPlay (rate, blockSize);
        // The table is rendered in the background, so blocks run before this wait could play a
        // different wave.
        EXPECT_TRUE (wave_testing::waitForFreshTable (*lfo->generator));
    }

    /** Runs one block through the LFO's own block callback and returns it. */
    juce::AudioBuffer<float> run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;
        lfo->setPlayHead (&host);
        lfo->processBlock (block, midi);
        // Advancing after the block means the processor sees the position of the block's first
        // sample.
        host.advance (blockSize, rate);
        return block;
    }

    // Declared before the processor so that it is destroyed after it: the processor holds a
    // pointer to this play head.
    testing_helpers::FakePlayHead host;
    std::unique_ptr<WaveGenProcessor> lfo;
};
} // namespace

TEST (WaveGenProcessor, IsTheInternalLfoWithItsSevenParameters)
{
    LfoRig rig;
    EXPECT_EQ (rig.lfo->getName(), "LFO");
    EXPECT_EQ (rig.lfo->pluginType, 9);
    EXPECT_EQ (rig.lfo->createNativeUI(), nullptr);

    // The names only label failures; what is checked is the order of the parameters and their
    // default values.
    const char* names[] = { "Freq", "Amp", "Warp", "Phase", "Tone", "Tone Depth", "Pitch Offset" };
    const float values[] = { 1.0f, 100.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f };
    for (int i = 0; i < 7; ++i)
    {
        auto* p = rig.lfo->getControlParameter (i);
        ASSERT_NE (p, nullptr);
        // The lookup by index and the params array must lead to the same value object, or a change
        // made through one would not show in the other.
        EXPECT_EQ (p->getValueObject(), rig.lfo->params[i]->getValueObject());
        EXPECT_FLOAT_EQ (ParameterSetup::valueOf (*p), values[i]) << names[i];
    }
    EXPECT_EQ (rig.lfo->generator->waveType.load(), WaveGenerator::Sine);
}

TEST (WaveGenProcessor, OneHertzSineAtFullAmplitude)
{
    LfoRig rig;
    rig.run(); // the first block fades in from silence

    EXPECT_NEAR (rig.lfo->generator->angleIncrement.load(), twoPi / 48000.0f, 1.0e-9f);

    // A quarter of a second after the start the sine is at its peak.
    juce::AudioBuffer<float> block;
    // With the first block this makes 25 blocks of 480 samples, 12000 in all, a quarter of the
    // 48000-sample cycle.
    for (int b = 1; b < 25; ++b)
        block = rig.run();
    EXPECT_NEAR (block.getSample (0, blockSize - 1), 1.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (block.getSample (1, blockSize - 1), block.getSample (0, blockSize - 1));

    rig.lfo->generator->stereo = true;
    // This block starts at the peak, so sample 10 is close to 1 and a missing sign change can't
    // hide behind a value near zero.
    block = rig.run();
    EXPECT_FLOAT_EQ (block.getSample (1, 10), -block.getSample (0, 10));
}

TEST (WaveGenProcessor, RateFollowsItsUnits)
{
    LfoRig rig;
    juce::AudioPlayHead::PositionInfo transport;
    transport.setBpm (120.0);
    transport.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });

    auto* freq = rig.lfo->frequency;
    freq->getValueObject()->setBeatQuant (BeatQuantizations::straight);
    freq->setParamValue (0.25f);
    EXPECT_FLOAT_EQ (rig.lfo->getRateInHz (transport), 2.0f);
    EXPECT_FLOAT_EQ (rig.lfo->getRateInHz ({}), 2.0f) << "no metre counts as 4/4";

    freq->getValueObject()->setBeatQuant (BeatQuantizations::none);
    // The range decides how a pitch is read. From -24 to 24 the value counts semitones from middle
    // C, so 12 is an octave above 261.63 Hz; from 0 to 127 it is a MIDI note number, where 69 is
    // 440 Hz.
    freq->setQProps (pitchQuantized, juce::NormalisableRange<float> (-24.0f, 24.0f), 0);
    freq->getValueObject()->setPitchQuant (MusicalScales::semis);
    freq->setParamValue (12.0f);
    EXPECT_NEAR (rig.lfo->getRateInHz (transport), 523.25f, 0.01f);

    freq->setQProps (pitchQuantized, juce::NormalisableRange<float> (0.0f, 127.0f), 0);
    freq->setParamValue (69.0f);
    EXPECT_NEAR (rig.lfo->getRateInHz (transport), 440.0f, 0.01f);
}

TEST (WaveGenProcessor, AmpChangeGlidesForAFixedTimeAcrossBlocks)
{
    LfoRig rig;
    // At 1 Hz the square stays at +1 for its first 24000 samples, so the output shows the gain
    // itself. The 11 blocks before the change and the glide after it have to fit into that half
    // cycle.
    rig.lfo->generator->setWaveType (WaveGenerator::Square);
    rig.lfo->generator->blepEnabled = false;
    ASSERT_TRUE (wave_testing::waitForFreshTable (*rig.lfo->generator));

    for (int b = 0; b < 10; ++b) // the channel gains fade in over a tenth of a second
        rig.run();
    auto steady = rig.run();
    EXPECT_NEAR (steady.getSample (0, 100), 1.0f, 1.0e-4f);

    // A knob's glide, however many blocks it spans: halfway through it the gain is halfway.
    rig.lfo->amplitude->setParamValue (50.0f);
    const int glide = KnobGlide::lengthFor (rate);
    std::vector<float> out;
    // One block more than the glide, so that the settled sample at glide + 10 exists.
    while ((int) out.size() < glide + blockSize)
    {
        const auto block = rig.run();
        for (int i = 0; i < blockSize; ++i)
            out.push_back (block.getSample (0, i));
    }
    EXPECT_NEAR (out[0], 1.0f, 1.0e-4f);
    // Halfway from 1 to 0.5 is 0.75. The check on neighbouring samples then shows the gain is
    // still moving there.
    EXPECT_NEAR (out[(size_t) glide / 2], 0.75f, 1.0e-2f);
    EXPECT_GT (out[(size_t) glide / 2 - 1], out[(size_t) glide / 2]);
    EXPECT_NEAR (out[(size_t) glide + 10], 0.5f, 1.0e-4f);
}

TEST (WaveGenProcessor, ToneAndPitchOffsetKeepTheirDistance)
{
    LfoRig rig;
    ASSERT_TRUE (testing_helpers::runPostedMessages()); // the listeners are registered on the message thread

    rig.lfo->tone->setParamValue (7.0f);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return std::abs (rig.lfo->generator->toneRatio.load() - std::pow (2.0f, 7.0f / 12.0f)) < 1.0e-5f; }));

    // Both offsets multiply into one ratio: 7 + 12 semitones give 2^(19/12), about 3, while the
    // master offset alone is 2^(12/12) = 2.
    rig.lfo->pitchOffset->setParamValue (12.0f);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return std::abs (rig.lfo->generator->toneRatio.load() - std::pow (2.0f, 19.0f / 12.0f)) < 1.0e-4f; }));
    EXPECT_FLOAT_EQ (rig.lfo->generator->masterPitchOffset.load(), 2.0f);

    rig.lfo->toneDepth->setParamValue (64.0f);
    rig.lfo->warp->setParamValue (50.0f);
    rig.lfo->phase->setParamValue (90.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return rig.lfo->generator->blepOvertoneDepth.load() == 64.0f && rig.lfo->generator->skew.load() == 0.5f
               && std::abs (rig.lfo->generator->phaseAngleTarget.load() - juce::MathConstants<float>::halfPi) < 1.0e-5f; }));
}

TEST (WaveGenProcessor, SceneLivesInItsOwnChild)
{
    LfoRig rig;
    juce::ValueTree scene ("scene");
    // Loading from a tree without the child adds the child to that tree and gives the generator
    // its defaults, here a depth of 64 rather than the Tone Depth parameter's 4.
    rig.lfo->loadScene (scene);
    ASSERT_TRUE (scene.getChildWithName ("WaveGenProcessor").isValid());
    EXPECT_EQ (rig.lfo->generator->waveType.load(), WaveGenerator::Sine);
    EXPECT_FLOAT_EQ (rig.lfo->generator->blepOvertoneDepth.load(), 64.0f);

    rig.lfo->generator->waveType = WaveGenerator::Triangle;
    rig.lfo->generator->stereo = true;
    juce::ValueTree saved ("scene");
    rig.lfo->saveScene (saved);

    // A second rig starts from the defaults, so Triangle and stereo can only come from the saved
    // tree.
    LfoRig other;
    other.lfo->loadScene (saved);
    EXPECT_EQ (other.lfo->generator->waveType.load(), WaveGenerator::Triangle);
    EXPECT_TRUE (other.lfo->generator->stereo.load());
}

TEST (WaveGenProcessor, BarSyncedRateStartsEachTakeAtTheBarsPhase)
{
    LfoRig rig;
    rig.lfo->frequency->getValueObject()->setBeatQuant (BeatQuantizations::straight);
    rig.lfo->frequency->setParamValue (1.0f);

    // A block with the transport stopped comes first so that the next one counts as a start. The
    // position is set after it because run() moves the host on.
    rig.host.playing = false;
    rig.run();

    // The transport starts a quarter of the way into a bar: a one-bar cycle starts at pi/2.
    rig.host.playing = true;
    rig.host.ppqPosition = 1.0;
    rig.run();
    const float step = rig.lfo->generator->angleIncrement.load();
    EXPECT_NEAR (step, juce::MathConstants<float>::twoPi * 0.5f / 48000.0f, 1.0e-9f);
    // After a block the angle stands at the sample that follows it: pi / 2 plus 480 steps, about
    // 1.571 + 0.031 = 1.602.
    EXPECT_NEAR (rig.lfo->generator->currentAngle.load(), juce::MathConstants<float>::halfPi + step * blockSize, 1.0e-3f);
}
