/*
 * Checks the Delay by its sample values: a rig makes the line filters neutral and mutes the other
 * paths, so echo positions and levels can be worked out by hand. Tests usually run the rig past
 * its start-up fades, set its position back to 0 and send one impulse. Tempo reaches the processor
 * through a shared play head, and pauses through a clock that the rig advances with its blocks.
 * Further tests cover the parameter list, the factory, scenes and the editor's layout.
 */
#include "TestHelpers.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/DelayUI.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/style/StyleSheet.h"
#include "framework/KnobGlide.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
using P = DelayProcessor;

void setTransport (double bpm, int numerator)
{
    // The shared object lives only while some SharedResourcePointer holds it, so the tempo lasts
    // beyond this function only if another holder exists.
    juce::SharedResourcePointer<MySharedData> shared;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
    shared->playHead.setPositionInfo (info);
}

/** A prepared Delay whose line filters pass the signal unchanged (a 0 dB peak), with line 2 and
    the dry path at -80 dB, no feedback, 120 bpm 4/4 and a clock the test moves. */
struct DelayRig
{
    explicit DelayRig (int block = 256, double rate = 48000.0) : blockSize (block)
    {
        setTransport (120.0, 4);
        // The clock captures this rig's address, so a rig must not be copied or moved.
        delay.clock = [this] { return nowMs; };
        for (auto* line : delay.lines)
        {
            line->filter.filterType = AutoFilterProcessor::peak;
            line->filter.rebuildFilter();
        }
        for (int line = 0; line < 2; ++line)
            param (P::lineParam (line, P::filterGainK)).setParamValue (0.0f);
        param (2).setParamValue (-80.0f);
        param (P::lineParam (1, P::gainK)).setParamValue (-80.0f);
        param (P::lineParam (0, P::feedbackK)).setParamValue (0.0f);
        delay.prepareToPlay (rate, blockSize);
    }

    MidiParam& param (int index) { return *delay.getMidiParam (index); }

    /** Runs `blocks` blocks of the input generator (sample index -> left value); returns the left output. */
    std::vector<float> run (
        int blocks, const std::function<float (juce::int64)>& input = [] (juce::int64) { return 0.0f; })
    {
        std::vector<float> out;
        juce::AudioBuffer<float> b (2, blockSize);
        juce::MidiBuffer midi;
        for (int k = 0; k < blocks; ++k)
        {
            b.clear();
            // Only the left channel gets input. A line takes the sum of both, so its input equals
            // this value.
            for (int i = 0; i < blockSize; ++i)
                b.setSample (0, i, input (position + i));
            // A fixed 5 ms per block, whatever its length, stays far from the 500 ms pause that
            // clears the lines.
            nowMs += 5;
            delay.processBlock_internal (b, midi);
            for (int i = 0; i < blockSize; ++i)
                out.push_back (b.getSample (0, i));
            // Counts samples over successive runs. Setting it to 0 makes the impulse generator
            // fire at the first sample of the next run.
            position += blockSize;
        }
        return out;
    }

    static float impulse (juce::int64 i) { return i == 0 ? 1.0f : 0.0f; }

    int blockSize;
    juce::int64 nowMs = 1000, position = 0;
    // Declared last so that it is destroyed first, while the time its clock reads still exists.
    DelayProcessor delay;
};

const double lineGain = std::pow (10.0, -10.0 / 20.0);   // "Gain 1" starts at -10 dB
// Pan at the centre costs 3 dB, so a centred echo peaks at 0.316 x 0.708 = 0.224.
const double centre = std::pow (10.0, -3.0 / 20.0);
}   // namespace

TEST (DelayProcessor, BuildsItsTwoLinesAndTwentySevenParameters)
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (4));
    auto* delay = dynamic_cast<DelayProcessor*> (made.get());
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getName(), "Delay");
    EXPECT_EQ (delay->getTailLengthSeconds(), 10.0);
    // Three shared parameters plus twelve for each line: 3 + 2 x 12 = 27.
    ASSERT_EQ (delay->getNumParams(), 27);
    ASSERT_EQ (delay->lines.size(), 2);

    const char* names[] = { "intPlugEnabled", "Wet", "Dry", "Gain 1", "Feedback 1", "Time 1", "Offset 1", "Pan 1", "Sweep 1", "Res 1",
                            "Filter Gain 1", "LFO F 1", "LFO Amt 1", "LFO Skew 1", "LFO Offset 1" };
    for (int i = 0; i < (int) std::size (names); ++i)
        EXPECT_EQ (delay->getMidiParam (i)->id, juce::String (names[i]).removeCharacters (" ")) << i;
    EXPECT_EQ (delay->getMidiParam (P::lineParam (1, P::sweepK))->id, "Sweep2");
    // The displayed name can differ from the id: this one keeps the id Gain1 but shows as a mix.
    EXPECT_EQ (delay->getMidiParam (P::lineParam (0, P::gainK))->name, "Mix 1");
    EXPECT_EQ (delay->getMidiParam (P::lineParam (0, P::sweepK))->name, "Freq 1");

    struct Value
    {
        int index;
        float expected;
    };
    for (const auto& v : { Value { 1, 0.0f }, Value { 2, 0.0f }, Value { P::lineParam (0, P::gainK), -10.0f },
                           Value { P::lineParam (0, P::feedbackK), 0.5f }, Value { P::lineParam (0, P::timeK), 0.5f },
                           Value { P::lineParam (1, P::timeK), 0.25f }, Value { P::lineParam (0, P::sweepK), 3000.0f },
                           Value { P::lineParam (1, P::sweepK), 18000.0f } })
        EXPECT_NEAR (delay->getMidiParam (v.index)->getValueObject()->value.load(), v.expected, 0.01f) << v.index;

    // Each line's LFO is the Delay's own, in its own slot, sweeping only its line.
    for (int line = 0; line < 2; ++line)
    {
        // Depths are indexed by modulator slot, and slot n belongs to line n, so a line's other
        // slot must stay at 0.
        auto& depths = delay->getMidiParam (P::lineParam (line, P::sweepK))->getValueObject()->mod_scalars;
        EXPECT_EQ (depths[line], 0.5f);
        EXPECT_EQ (depths[1 - line], 0.0f);
        ASSERT_NE (delay->mods.getMod (line), nullptr);
        EXPECT_TRUE (delay->mods.getMod (line)->fixedType);
        EXPECT_EQ (delay->lines[line]->filter.filterType.load(), AutoFilterProcessor::bandPass);
        EXPECT_FALSE (delay->lines[line]->filter.loadDefaultPreset);
    }
}

TEST (DelayProcessor, TheFactoryMakesTheTimeEffectsAndWhatTheyEmbed)
{
    struct Case
    {
        int type;
        const char* name;
    };
    // The type number must select the right class and come back unchanged as the description's
    // unique id.
    for (const auto& c : { Case { 2, "AutoFilter" }, Case { 4, "Delay" }, Case { 5, "MultiBand EQ" }, Case { 39, "Hallmoth" } })
    {
        std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (c.type));
        ASSERT_NE (made, nullptr) << c.type;
        EXPECT_EQ (made->getName(), c.name);
        EXPECT_EQ (made->getPluginDescription().uniqueId, c.type);
    }
}

TEST (DelayProcessor, TimesFollowTheirUnitsAtTheTempo)
{
    juce::AudioPlayHead::PositionInfo at120;
    at120.setBpm (120.0);
    at120.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    juce::AudioPlayHead::PositionInfo none;

    struct Case
    {
        float value;
        const char* units;
        const juce::AudioPlayHead::PositionInfo* transport;
        double samples;
    };
    // At 120 bpm in 4/4 a measure lasts 2 s, or 96000 samples, so a quarter of it is 24000; a
    // transport without a tempo gives the same. 2 Hz means a period of half a second, and a value
    // without a unit counts as milliseconds: 20 ms is 960 samples.
    const Case cases[] = {
        { 0.25f, "meas", &at120, 24000.0 },
        { 0.25f, "meas", &none, 24000.0 },
        { 0.5f, "sec", &at120, 24000.0 },
        { 2.0f, "Hz", &at120, 24000.0 },
        { 20.0f, "", &at120, 960.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (P::toSamples (c.value, c.units, *c.transport, 48000.0), c.samples, 1e-6) << c.units;

    // Here pan runs from 0 to 1, unlike the parameter, which takes -100 for full left. The far
    // side keeps -24 dB and is not silenced.
    const auto [left, right] = P::panGains (0.5f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (left), -3.0, 1e-9);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (right), -3.0, 1e-9);
    const auto [hardLeft, weakRight] = P::panGains (0.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (hardLeft), 0.0, 1e-9);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (weakRight), -24.0, 1e-9);
}

TEST (DelayProcessor, AnImpulseEchoesAtOffsetPlusEachMultipleOfTheTime)
{
    struct Case
    {
        int block;
        float measures;
        int firstEcho, spacing;
    };
    // Offset is 1/64 measure (1500 samples); a time under the block is raised to one block.
    for (const auto& c : { Case { 256, 1.0f / 16.0f, 7500, 6000 }, Case { 4096, 1.0f / 64.0f, 5596, 4096 } })
    {
        DelayRig rig (c.block);
        rig.param (P::lineParam (0, P::timeK)).setParamValue (c.measures);
        rig.param (P::lineParam (0, P::feedbackK)).setParamValue (50.0f);
        rig.run (48000 / c.block);   // past the start-up fades of the line filters
        rig.position = 0;
        // The two extra blocks make room for at least three echoes: 95 blocks of 256 are 24320
        // samples, which hold 7500, 13500 and 19500.
        const auto out = rig.run (24000 / c.block + 2, DelayRig::impulse);

        std::map<int, double> echoes;
        // The first echo has the line's gain and centre pan; 50 % feedback halves each one after
        // it.
        double g = lineGain * centre;
        for (int at = c.firstEcho; at < (int) out.size(); at += c.spacing, g *= 0.5)
            echoes[at] = g;
        ASSERT_GE (echoes.size(), 3u);
        for (size_t i = 1; i < out.size(); ++i)
        {
            // Samples without an expected echo must be near zero, so stray or misplaced echoes
            // fail as well.
            const auto echo = echoes.find ((int) i);
            ASSERT_NEAR (out[i], echo != echoes.end() ? echo->second : 0.0, 2e-3) << c.block << " at " << i;
        }
    }
}

// A line's echo is its filtered left plus right, whichever channel (or both) carries the sound:
// one filter pass of the pair serves both pan sides.
TEST (DelayProcessor, ALineFiltersTheSumOfItsChannels)
{
    // Each call builds its own rig, so the three recordings start from the same state and can be
    // compared sample by sample.
    const auto echoOf = [] (std::initializer_list<int> channels) {
        DelayRig rig;
        auto& filter = rig.delay.lines[0]->filter;
        filter.filterType = AutoFilterProcessor::bandPass;
        filter.rebuildFilter();
        // Stops the sweep, so the filter stays the same and the result is linear in its input.
        rig.param (P::lineParam (0, P::lfoAmtK)).setParamValue (0.0f);
        rig.param (P::lineParam (0, P::timeK)).setParamValue (1.0f / 16.0f);
        rig.run (200);
        std::vector<float> out;
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer midi;
        // 40 blocks are 10240 samples, enough for the first echo at 7500.
        for (int k = 0; k < 40; ++k)
        {
            b.clear();
            if (k == 0)
                for (int c : channels)
                    b.setSample (c, 0, 1.0f);
            rig.nowMs += 5;
            rig.delay.processBlock_internal (b, midi);
            // Reads the right output, which must carry the echo even when only the left input had
            // sound.
            out.insert (out.end(), b.getReadPointer (1), b.getReadPointer (1) + 256);
        }
        return out;
    };
    const auto left = echoOf ({ 0 }), right = echoOf ({ 1 }), both = echoOf ({ 0, 1 });
    const float peak = juce::FloatVectorOperations::findMaximum (left.data(), (int) left.size());
    EXPECT_GT (peak, 1e-3f);
    EXPECT_LT (peak, 0.9f * (float) (lineGain * centre));   // filtered, not the bare spike
    // Past the dry impulse of the first block.
    for (size_t i = 256; i < left.size(); ++i)
    {
        ASSERT_NEAR (right[i], left[i], 1e-6f) << i;
        // Both channels together double the line's input, so the echo doubles, and so does the
        // tolerance.
        ASSERT_NEAR (both[i], 2.0f * left[i], 2e-6f) << i;
    }
}

TEST (DelayProcessor, PanAndWetSetTheLineLevelOnce)
{
    struct Case
    {
        float pan, wetDb;
        double left;
    };
    // Full left lifts the left side from -3 dB to 0 dB, and Wet at -6 dB must lower the echo by
    // exactly that. A gain applied twice would miss these figures.
    for (const auto& c : { Case { 0.0f, 0.0f, lineGain * centre }, Case { -100.0f, 0.0f, lineGain },
                           Case { 0.0f, -6.0f, lineGain * centre * std::pow (10.0, -6.0 / 20.0) } })
    {
        DelayRig rig;
        rig.param (P::lineParam (0, P::timeK)).setParamValue (1.0f / 16.0f);
        rig.param (P::lineParam (0, P::panK)).setParamValue (c.pan);
        rig.param (1).setParamValue (c.wetDb);
        rig.run (200);
        rig.position = 0;
        const auto out = rig.run (40, DelayRig::impulse);
        EXPECT_NEAR (out[7500], c.left, 1e-3) << c.pan << " " << c.wetDb;
    }

    // Full left: the right side is 24 dB down.
    DelayRig rig;
    rig.param (P::lineParam (0, P::timeK)).setParamValue (1.0f / 16.0f);
    rig.param (P::lineParam (0, P::panK)).setParamValue (-100.0f);
    // The rig's run returns only the left output, so this part drives the blocks itself to see the
    // right one.
    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    float right = 0.0f;
    rig.run (200);
    for (int k = 0; k < 40; ++k)
    {
        b.clear();
        if (k == 0)
            b.setSample (0, 0, 1.0f);
        rig.delay.processBlock_internal (b, midi);
        right = juce::jmax (right, b.getMagnitude (1, 0, 256));
    }
    // Dividing by the line's gain leaves the pan's share alone.
    EXPECT_NEAR (juce::Decibels::gainToDecibels ((double) right / lineGain), -24.0, 0.1);
}

TEST (DelayProcessor, ATimeChangeCrossfadesOverTheSameTimeAtEveryBlockSize)
{
    for (const int block : { 16, 256 })
    {
        DelayRig rig (block);
        rig.param (P::lineParam (0, P::timeK)).setParamValue (1.0f / 16.0f);
        const auto ones = [] (juce::int64) { return 1.0f; };
        // 25600 samples of constant input, well past the first echo at 7500, so the output has
        // settled at the line's level.
        const auto steady = rig.run (25600 / block, ones);
        const double g = lineGain * centre;
        EXPECT_NEAR (steady.back(), g, 1e-3);

        // One measure and a half back lies before the input began: silence fades in, over a
        // knob's glide however many blocks that takes.
        rig.param (P::lineParam (0, P::timeK)).setParamValue (1.0f);
        const int fade = KnobGlide::lengthFor (48000.0);
        // The division rounds down, so two more blocks carry the run more than a full block past
        // the end of the fade.
        const auto change = rig.run (fade / block + 2, ones);
        // The old tap falls in a straight line: halfway through the fade the level is half of
        // 0.224, or 0.112. Counting the fade in blocks would give different values at 16 and 256.
        for (int k : { 0, fade / 4, fade / 2, 3 * fade / 4 })
            EXPECT_NEAR (change[(size_t) k], g * (1.0 - k / (double) fade), 1e-3) << k << " at blocks of " << block;
        EXPECT_NEAR (change.back(), 0.0, 1e-3) << "at blocks of " << block;
    }
}

TEST (DelayProcessor, AQuietLineFreezesAndAPauseClearsTheLines)
{
    DelayRig rig;
    rig.run (10, [] (juce::int64) { return 0.5f; });
    auto* line = rig.delay.lines[0];

    // -60 dB with Wet at -50 dB is below the floor: nothing moves.
    rig.param (P::lineParam (0, P::gainK)).setParamValue (-60.0f);
    rig.param (1).setParamValue (-50.0f);
    const double frozenAt = line->writePosition;
    rig.run (5);
    EXPECT_EQ (line->writePosition, frozenAt);
    rig.param (P::lineParam (0, P::gainK)).setParamValue (-10.0f);
    rig.param (1).setParamValue (0.0f);
    rig.run (1);
    // The line resumes exactly where it stopped, one block further on, so the frozen blocks left
    // no gap in its buffer.
    EXPECT_EQ (line->writePosition, frozenAt + 256);

    struct Case
    {
        int pauseMs;
        bool cleared;
    };
    // The limit is strict: a gap of 500 ms keeps the buffer, and 501 ms clears it.
    for (const auto& c : { Case { 500, false }, Case { 501, true } })
    {
        // Refills the line, so that an empty buffer afterwards can only come from the pause.
        rig.run (10, [] (juce::int64) { return 0.5f; });
        rig.nowMs += c.pauseMs - 5;   // run() adds 5 per block
        rig.run (1);
        // The block after the pause was silent, so a cleared buffer stays at exactly zero, while a
        // kept one still holds the 0.5 input.
        EXPECT_EQ (line->delayBuffer.getMagnitude (0, 0, line->delayBuffer.getNumSamples()) == 0.0f, c.cleared) << c.pauseMs;
    }
}

TEST (DelayProcessor, ScenesKeepFiltersAndReadLegacyMix)
{
    DelayProcessor delay;
    delay.lines[1]->filter.getFreqParam().setParamValue (1234.0f);
    juce::ValueTree scene ("scene");
    delay.saveScene (scene);
    // Each line's filter saves its state in a child of its own, numbered from 0.
    EXPECT_TRUE (scene.getChildWithName ("filter0").isValid());
    EXPECT_TRUE (scene.getChildWithName ("filter1").isValid());

    // An older scene holds one Mix in percent; 100 must turn into a Wet of 0 dB.
    juce::ValueTree legacy ("scene");
    legacy.getOrCreateChildWithName ("Mix", nullptr).setProperty ("value", 100, nullptr);
    // Wet starts away from 0 dB, and a depth is set in the slot of the other line's LFO, so the
    // checks below show that loading changes both.
    delay.getMidiParam (1)->setParamValue (-30.0f);
    delay.getMidiParam (P::lineParam (0, P::sweepK))->getValueObject()->mod_scalars.set (1, 0.7f);
    delay.loadScene (legacy);
    EXPECT_NEAR (delay.getMidiParam (1)->getValueObject()->value.load(), 0.0f, 1e-4f);
    // Loading also writes the converted value into the tree passed in, so the caller's scene gains
    // a "wet" child.
    EXPECT_NEAR ((float) legacy.getChildWithName ("wet")["value"], 0.0f, 1e-4f);
    EXPECT_EQ (delay.getMidiParam (P::lineParam (0, P::sweepK))->getValueObject()->mod_scalars[1], 0.0f);
    EXPECT_EQ (delay.mixParam.getValue(), 1.0f);
}

TEST (DelayUI, LabelsAndLayout)
{
    StyleSheet::installIfMissing();
    DelayProcessor delay;
    std::unique_ptr<juce::Component> made (delay.createNativeUI());
    auto* ui = dynamic_cast<DelayUI*> (made.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getWidth(), 750);
    EXPECT_EQ (ui->getHeight(), 400);
    // One slider per parameter in the same order, so parameter indices also address sliders.
    ASSERT_EQ (ui->sliders.size(), 27);

    // Labels drop the line number and the LFO or filter prefix, so "Gain" here is the filter's
    // gain and "Mix" the line's level.
    const juce::StringArray expected { "Enabled", "Wet", "Dry", "Mix", "Feedback", "Time", "Offset", "Pan", "Freq", "Res",
                                       "Gain", "F", "Amt", "Skew", "Offset" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (ui->sliders[i]->getName(), expected[i]) << i;
    EXPECT_EQ (ui->sliders[P::lineParam (1, P::lfoFreqK)]->getName(), "F");

    ASSERT_EQ (ui->filterGraphs.size(), 2);
    EXPECT_EQ (ui->filterGraphs[0]->getBounds(), juce::Rectangle<int> (0, 40, 350, 280));
    // The second line starts 354 pixels to the right: a graph width of 350 and a gap of 4.
    EXPECT_EQ (ui->filterGraphs[1]->getBounds().getX(), 354);
    EXPECT_EQ (ui->filterGraphs[0]->getXParam(), delay.getMidiParam (P::lineParam (0, P::sweepK)));
    EXPECT_EQ (ui->filterGraphs[0]->getYParam(), delay.getMidiParam (P::lineParam (0, P::resK)));
    EXPECT_EQ (ui->sliders[2]->getBounds(), juce::Rectangle<int> (708, 40, 20, 280));
    // The offset slider exists, which keeps the indices aligned, but is given no space.
    EXPECT_TRUE (ui->sliders[P::lineParam (0, P::offsetK)]->getBounds().isEmpty());

    // Each line's wave view shows that line's own LFO, between its four knobs.
    ASSERT_EQ (ui->waveGraphs.size(), 2);
    // The same 354 pixel shift applies: 87 + 354 = 441.
    const juce::Rectangle<int> waveBounds[] = { { 87, 348, 175, 50 }, { 441, 348, 175, 50 } };
    for (int line = 0; line < 2; ++line)
    {
        auto* wave = ui->waveGraphs[line];
        auto* lfo = dynamic_cast<WaveGenAutomator*> (delay.mods.getMod (line).get());
        ASSERT_NE (lfo, nullptr) << line;
        // Compares the generator itself, so a view attached to the other line's LFO fails even if
        // both waves look alike.
        EXPECT_EQ (wave->waveGen, lfo->generator) << line;
        EXPECT_EQ (wave->getBounds(), waveBounds[line]) << line;
        EXPECT_TRUE (wave->isVisible()) << line;
        EXPECT_EQ (wave->getXParam(), delay.getMidiParam (P::lineParam (line, P::lfoFreqK))) << line;
        EXPECT_EQ (wave->getYParam(), delay.getMidiParam (P::lineParam (line, P::lfoAmtK))) << line;
        EXPECT_EQ (ui->sliders[P::lineParam (line, P::lfoSkewK)]->getX(), wave->getRight()) << line;
    }
    EXPECT_NE (ui->waveGraphs[0]->waveGen, ui->waveGraphs[1]->waveGen);
}
