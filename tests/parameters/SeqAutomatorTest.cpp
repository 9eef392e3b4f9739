/*
 * Records knob moves into a SeqAutomator, plays them back and checks the position arithmetic, the
 * range mapping, the scene state and the rebuilding of the curve. Playback tests move a shared
 * transport to a quarter-note position and run a block, which returns the sequencer's output
 * there. The curve has 128 slots divided among the steps, so with 16 steps a step covers 8 slots
 * and its level sits in the first of them.
 */
#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "parameters/SeqAutomator.h"

using namespace modulator_testing;

namespace
{
// The beat unit is fixed at a quarter, so a bar lasts as many quarter notes as the numerator says.
juce::AudioPlayHead::PositionInfo at (double ppq, int numerator = 4)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setPpqPosition (ppq);
    info.setBpm (120.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
    return info;
}
} // namespace

TEST (SeqAutomator, RecordedKnobMoveComesBackAtTheSameBarPosition)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<SeqAutomator> seq = new SeqAutomator();
    seq->sync.setValue (1.0f);
    seq->amount.setParamValue (0.0f); // flat steps: each step holds its own level

    MidiParam knob ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    knob.setValue (0.2f);
    seq->startRecording (&knob);
    // Moves are stored as offsets from the knob's value at the start, here 0.2, and an offset can
    // be negative, so the curve has to be bipolar.
    EXPECT_TRUE (seq->isBipolar());

    // One bar: the knob is held at 0.7 while the fifth sixteenth plays.
    auto* vo = knob.getValueObject();
    for (double ppq = 0.0; ppq < 4.0;)
    {
        // The gesture is decided from the position that the following block will play, so the move
        // to 0.7 lands in the step from 0.25 to 0.3125 of the bar.
        const double position = seq->getSequencePosition (at (ppq));
        const bool inFifthStep = position >= 4.0 / 16.0 && position < 5.0 / 16.0;
        vo->setGesture (inFifthStep);
        if (inFifthStep)
            knob.setValue (0.7f);

        runBlock (*seq);
        transport.advance();
        ppq = transport.host.ppqPosition;
    }
    vo->setGesture (false);
    runBlock (*seq);
    EXPECT_NEAR (knob.getValue(), 0.2f, 1.0e-6f) << "the knob returns to where recording found it";
    seq->stopRecording();
    EXPECT_FALSE (vo->modSuspended.load());

    // Next bar: the move comes back as an offset at the same place.
    struct Probe { double ppq; float expected; };
    // 5.1 is 1.1 quarters into the bar, or 0.275 of it, inside the recorded step, and gives 0.7 -
    // 0.2 = 0.5. The other two fall at 0.125 and 0.5, outside it.
    const Probe probes[] = { { 4.0 + 1.1, 0.5f }, { 4.0 + 0.5, 0.0f }, { 4.0 + 2.0, 0.0f } };
    for (const auto& p : probes)
    {
        transport.setPosition (p.ppq);
        EXPECT_NEAR (runBlock (*seq), p.expected, 1.0e-5f) << "quarter note " << p.ppq;
    }
}

TEST (SeqAutomator, PositionIsAlwaysInsideTheSequence)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<SeqAutomator> seq = new SeqAutomator();

    struct Case { double ppq; float lengthInBars; int numerator; double expected; };
    // The position is the fraction left of quarters / numerator / length: 3 quarters are 0.75 bar,
    // which is 1.5 half-bar sequences, so 0.5; -1 gives -0.25 and wraps up to 0.75.
    const Case cases[] = {
        { 6.0, 2.0f, 4, 0.75 },   // two-bar sequence at bar 1.5
        { 1.0, 0.5f, 4, 0.5 },    // half-bar sequence plays twice per bar
        { 3.0, 0.5f, 4, 0.5 },
        { -1.0, 1.0f, 4, 0.75 },  // before the first bar
        { 8.0, 1.0f, 0, 0.0 },    // a zero numerator counts as four
    };
    for (const auto& c : cases)
    {
        seq->length.setParamValue (c.lengthInBars);
        ASSERT_FLOAT_EQ (AutoMod::valueOf (seq->length), c.lengthInBars);
        EXPECT_NEAR (seq->getSequencePosition (at (c.ppq, c.numerator)), c.expected, 1.0e-9) << c.ppq;
    }

    // A dotted length is not a whole number of bars: positions still wrap into the sequence.
    seq->length.getValueObject()->setBeatQuant (BeatQuantizations::dotted);
    seq->length.setParamValue (1.5f);
    // 1.5 bars are 6 quarter notes, so the sweep starts two sequences before zero, and steps of
    // 0.37 keep hitting different places in the sequence.
    for (double ppq = -12.0; ppq < 40.0; ppq += 0.37)
    {
        const double position = seq->getSequencePosition (at (ppq));
        ASSERT_GE (position, 0.0);
        ASSERT_LT (position, 1.0);
    }

    transport.setPosition (-1.0);
    seq->sync.setValue (1.0f);
    EXPECT_TRUE (std::isfinite (runBlock (*seq)));
}

TEST (SeqAutomator, RangeOffMapsTheCurveOntoZeroToOne)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<SeqAutomator> seq = new SeqAutomator();
    seq->sync.setValue (1.0f);
    seq->amount.setParamValue (0.0f);
    seq->range.setValue (0.0f);

    // The two extremes pin down the mapping: -1 comes out as 0 and 1 stays 1.
    seq->setAutomationData (0.0f, -1.0f);
    seq->setAutomationData (0.5f, 1.0f);
    transport.setPosition (0.0);
    EXPECT_FLOAT_EQ (runBlock (*seq), 0.0f);
    transport.setPosition (2.0);
    EXPECT_FLOAT_EQ (runBlock (*seq), 1.0f);
}

TEST (SeqAutomator, SceneRoundTrips)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<SeqAutomator> source = new SeqAutomator();
    source->steps.setParamValue (8.0f);
    source->shape.setParamValue (3.0f);
    source->skew.setParamValue (20.0f);
    source->dest.setParamValue (3.0f);
    source->amount.setParamValue (60.0f);
    source->length.setParamValue (2.0f);
    source->sync.setValue (1.0f);
    source->range.setValue (0.0f);
    source->setAutomationData (0.25f, 0.75f);
    source->setAutomationData (0.5f, -0.5f);

    juce::ValueTree scene ("mod0");
    source->saveScene (scene);
    ASSERT_EQ (scene["autoData"].getArray()->size(), 128);

    juce::ReferenceCountedObjectPtr<SeqAutomator> loaded = new SeqAutomator();
    loaded->loadScene (scene);
    for (auto [a, b] : { std::pair { &source->steps, &loaded->steps }, { &source->shape, &loaded->shape },
                         { &source->skew, &loaded->skew }, { &source->dest, &loaded->dest },
                         { &source->amount, &loaded->amount }, { &source->length, &loaded->length },
                         { &source->sync, &loaded->sync }, { &source->range, &loaded->range } })
        EXPECT_FLOAT_EQ (AutoMod::valueOf (*b), AutoMod::valueOf (*a)) << a->name;
    EXPECT_EQ (loaded->curve.getPoints(), source->curve.getPoints());

    // Too many stored points: the curve keeps 128. Too few: the rest keep their values.
    juce::Array<juce::var> many;
    for (int i = 0; i < 200; ++i)
        many.add (0.25);
    scene.setProperty ("autoData", many, nullptr);
    loaded->loadScene (scene);
    const auto points = loaded->curve.getPoints();
    // Eight steps over 128 slots make 16 slots a step, so this stride looks at the step starts,
    // the slots that hold the stored levels.
    for (int step = 0; step < 128; step += 16)
        EXPECT_FLOAT_EQ (points[(size_t) step], 0.25f);

    // A missing property is not treated like a short array: it clears the steps instead of keeping
    // the 0.25 from the load before.
    scene.removeProperty ("autoData", nullptr);
    loaded->loadScene (scene);
    const auto cleared = loaded->curve.getPoints();
    for (int step = 0; step < 128; step += 16)
        EXPECT_FLOAT_EQ (cleared[(size_t) step], 0.0f);
}

TEST (SeqAutomator, ShapeChangesRebuildTheCurve)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<SeqAutomator> seq = new SeqAutomator();
    ASSERT_TRUE (testing_helpers::runPostedMessages()); // the listeners are registered on the message thread

    seq->setAutomationData (0.0f, 1.0f);
    // Slot 4 is halfway through the first of 16 steps, so the default slope is halfway from 1 to
    // the next step's 0. With an amount of 0 the step is flat and reads 1.
    EXPECT_NEAR (seq->getAutoVal (4.0 / 128.0), 0.5f, 1.0e-6f);

    seq->amount.setParamValue (0.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return seq->getAutoVal (4.0 / 128.0) == 1.0f; }));
}

TEST (SeqAutomator, RecordingWithTheTransportStoppedAlsoWritesTheNextStep)
{
    SharedTransport transport;
    transport.host.playing = false;
    transport.setPosition (1.1); // inside the fifth sixteenth
    juce::ReferenceCountedObjectPtr<SeqAutomator> seq = new SeqAutomator();
    seq->sync.setValue (1.0f);

    MidiParam knob ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    knob.setValue (0.5f);
    seq->startRecording (&knob);
    knob.getValueObject()->setGesture (true);
    knob.setValue (0.25f);
    runBlock (*seq);

    EXPECT_TRUE (knob.getValueObject()->modSuspended.load());
    EXPECT_EQ (seq->getCurveSettings().steps, 16);
    // 1.1 quarters are 4.4 sixteenths, which is step 4 and starts at slot 32; the next step starts
    // at 40, and the one after, at 48, stays untouched. The offset is 0.25 - 0.5 = -0.25.
    const auto points = seq->curve.getPoints();
    EXPECT_FLOAT_EQ (points[32], -0.25f);
    EXPECT_FLOAT_EQ (points[40], -0.25f);
    EXPECT_FLOAT_EQ (points[48], 0.0f);
    knob.getValueObject()->setGesture (false);
}
