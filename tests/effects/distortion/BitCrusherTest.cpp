/*
 * Checks the bit crusher from its sample arithmetic up to its editor. Most sound tests go through
 * CrusherRig, which prepares a processor, fills one 512-sample stereo block and hands it straight
 * to processBlock_internal, so that expected samples can be worked out by hand. The new-instance
 * test uses EffectRig instead, to hear the effect with its default settings. Scene and name tests
 * need no audio and read the processor's parameters directly. The editor tests build the UI from a
 * live processor and need the message loop to run before toggle changes arrive.
 */
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/distortion/BitCrusherUI.h"
#include "effects/time/EffectRig.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/style/ControlTestHelpers.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;
using effect_testing::setValue;
using P = BitCrusherProcessor;

namespace
{
/** A prepared crusher whose own block step runs on 512-sample blocks, without the base's
    start-up fade and dry/wet mix; signals are indexed from each block's start. */
struct CrusherRig
{
    // The settings start out neutral, so that a case changes only what it is about: 24 bits leave
    // a sample within 1e-7, and a spread of 100 keeps left and right apart. The prepared length
    // matches the 512 samples of the block below.
    CrusherRig()
    {
        effect->prepareToPlay (44100.0, 512);
        setValue (param (P::noiseIndex), -100.0f);
        setValue (param (P::spreadIndex), 100.0f);
        setValue (param (P::bitsIndex), 24.0f);
    }
    MidiParam& param (int i) { return *effect->getControlParameter (i); }
    // Fills both channels, processes in place and returns the rig's own block, so a second run
    // overwrites what the first returned: read the result before calling again. The index passed
    // to the input starts at 0 on every call; a signal that must go on across blocks adds its own
    // offset, as the noise mode test does with 512 * k.
    juce::AudioBuffer<float>& run (const std::function<float (int, int)>& input)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, input (c, i));
        effect->processBlock_internal (block, midi);
        return block;
    }
    std::unique_ptr<BitCrusherProcessor> effect = std::make_unique<BitCrusherProcessor>();
    juce::AudioBuffer<float> block { 2, 512 };
    juce::MidiBuffer midi;
};

// The two channels are 0.7 radians apart, so swapped or merged channels would show. Unchanged, the
// tone has an RMS of 0.5 / sqrt (2), about 0.354.
float tone (int c, juce::int64 i) { return 0.5f * std::sin (0.031f * (float) i + 0.7f * (float) c); }

double rms (const juce::AudioBuffer<float>& b, int c)
{
    return b.getRMSLevel (c, 0, b.getNumSamples());
}
}   // namespace

// With the noise at -100 dB: bit depth, hold groups, width and the scope feed, one case each.
TEST (BitCrusherProcessor, CrushHoldSpreadAndScope)
{
    // Each check gets a new rig and may set parameters and run blocks as it likes.
    struct Case
    {
        const char* what;
        std::function<void (CrusherRig&)> check;
    };
    const Case cases[] = {
        { "2 bits truncate towards zero",
          [] (CrusherRig& r) {
              // The expected values fit a step of 1/4. 0.3 x 4 = 1.2 is cut to 1 and gives 0.25;
              // -1.2 is cut to -1 and gives -0.25, where rounding down would give -0.5; 0.2 x 4 =
              // 0.8 is cut to 0, where rounding to nearest would give 0.25.
              setValue (r.param (P::bitsIndex), 2.0f);
              auto& out = r.run ([] (int, int i) { return i % 3 == 0 ? 0.3f : (i % 3 == 1 ? -0.3f : 0.2f); });
              for (int c = 0; c < 2; ++c)
                  for (int i = 0; i < 30; ++i)
                      EXPECT_FLOAT_EQ (out.getSample (c, i), i % 3 == 0 ? 0.25f : (i % 3 == 1 ? -0.25f : 0.0f)) << i;
          } },
        { "groups of 3 start at 0 in every block",
          [] (CrusherRig& r) {
              // 512 = 170 x 3 + 2, so the last group of a block has only two samples. A group
              // carried over into the second block would therefore move its groups off 0, 3, 6,
              // which is why one block alone would not prove the point.
              setValue (r.param (P::rateIndex), 3.0f);
              // Each sample holds its own index, so the output tells which input was held: index 7
              // must read 6 / 1024.
              const auto ramp = [] (int, int i) { return (float) i / 1024.0f; };
              for (int block = 0; block < 2; ++block)
              {
                  auto& out = r.run (ramp);
                  for (int i = 0; i < 512; ++i)
                      ASSERT_FLOAT_EQ (out.getSample (0, i), (float) (i - i % 3) / 1024.0f) << block << " " << i;
              }
          } },
        { "spread 0 is the mean on both sides",
          [] (CrusherRig& r) {
              // (0.5 + 0.1) / 2 = 0.3 on either side.
              setValue (r.param (P::spreadIndex), 0.0f);
              auto& out = r.run ([] (int c, int) { return c == 0 ? 0.5f : 0.1f; });
              for (int i = 0; i < 512; i += 51)
              {
                  EXPECT_NEAR (out.getSample (0, i), 0.3f, 1.0e-6f);
                  EXPECT_NEAR (out.getSample (1, i), 0.3f, 1.0e-6f);
              }
          } },
        { "spread 100 % keeps the pair",
          [] (CrusherRig& r) {
              auto& out = r.run ([] (int c, int) { return c == 0 ? 0.5f : 0.1f; });
              EXPECT_NEAR (out.getSample (0, 100), 0.5f, 1.0e-6f);
              EXPECT_NEAR (out.getSample (1, 100), 0.1f, 1.0e-6f);
          } },
        { "every tenth sample to the scope, the phase carried",
          [] (CrusherRig& r) {
              // The value gives away the sample's index, and the offset of 0.5 keeps the right
              // channel above the left, whose largest value is 511 / 1024.
              const auto index = [] (int c, int i) { return (float) i / 1024.0f + (c == 0 ? 0.0f : 0.5f); };
              r.run (index);
              // 512 / 10 gives 51 whole steps with 2 left over. The 51 is the number of values
              // expected per block, the 2 the index where the next block's feed begins.
              EXPECT_EQ (r.effect->scopeLeft->getNumReady(), 51);
              EXPECT_EQ (r.effect->scopeRight->getNumReady(), 51);
              // The left queue has to be emptied before the second run, or the next read would
              // return the first block's values again.
              std::vector<float> first (51), second (51);
              r.effect->scopeLeft->readFrom (first.data(), 51);
              EXPECT_FLOAT_EQ (first[1], 10.0f / 1024.0f);
              r.effect->scopeRight->readFrom (second.data(), 51);
              r.run (index);
              r.effect->scopeLeft->readFrom (first.data(), 51);
              EXPECT_NEAR (first[0], 2.0f / 1024.0f, 1.0e-6f) << "the next block starts at phase 2";
              // Starting at 2 in steps of 10, value 50 is sample 2 + 50 x 10 = 502.
              EXPECT_NEAR (first[50], 502.0f / 1024.0f, 1.0e-6f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig per case keeps parameters, scope phase and queued scope values from reaching
        // the next one.
        CrusherRig rig;
        c.check (rig);
    }
}

// The static steps on their own: 24 bits barely change a sample, 1 holds nothing.
TEST (BitCrusherProcessor, StepsAtTheirEdges)
{
    float x[] = { 0.123456f, -0.987654f, 0.0f };
    float copy[3];
    std::copy (std::begin (x), std::end (x), copy);
    // At 24 bits a step is 1 / 2^24, about 6e-8, so the cut stays under the tolerance of 1e-7.
    P::crush (x, 3, 24.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (x[i], copy[i], 1.0e-7f);
    // Groups of one leave each sample as its own start. Groups of two would have copied x[0] over
    // x[1].
    P::holdGroups (x, 3, 1);
    EXPECT_NE (x[1], x[0]);
}

// A new crusher at 8 bits passes a sine audibly; "Noise Mode" on a silent left channel adds no
// noise; an unprepared crusher leaves the block as it was.
TEST (BitCrusherProcessor, NewInstanceNoiseModeAndUnprepared)
{
    {
        EffectRig<BitCrusherProcessor> rig (48000.0, 256);
        EXPECT_FLOAT_EQ (ParameterSetup::valueOf (*rig.effect->getControlParameter (P::bitsIndex)), 8.0f);
        rig.run (tone);
        // Only the second run is measured, since the base fades in at the start. The limit of 0.25
        // lies below the tone's own 0.354 and leaves room for what the effect changes.
        auto& out = rig.run (tone);
        EXPECT_GT (rms (out, 0), 0.25);
        EXPECT_GT (rms (out, 1), 0.25);
    }
    {
        CrusherRig rig;
        setValue (rig.param (P::noiseIndex), 0.0f);
        // The silent left channel proves something only while the mode is on, so its default is
        // checked first.
        EXPECT_NE (ParameterSetup::valueOf (rig.param (P::noiseModeIndex)), 0.0f);
        for (int k = 0; k < 3; ++k)
        {
            // Only the right channel carries the tone, yet it too must come out without noise:
            // sound on the right alone does not let noise in on either side.
            auto& out = rig.run ([k] (int c, int i) { return c == 0 ? 0.0f : tone (1, 512 * k + i); });
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                ASSERT_EQ (out.getSample (0, i), 0.0f);
                ASSERT_NEAR (out.getSample (1, i), tone (1, 512 * k + i), 1.0e-6f);
            }
        }
    }
    {
        // prepareToPlay is left out on purpose. The default of 8 bits would visibly change the
        // tone, so equal samples show that no crushing took place.
        BitCrusherProcessor unprepared;
        juce::AudioBuffer<float> b (2, 64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                b.setSample (c, i, tone (c, i));
        juce::MidiBuffer midi;
        unprepared.processBlock_internal (b, midi);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (b.getSample (0, i), tone (0, i));
    }
}

// The noise is Gaussian-like and each instance draws its own.
TEST (BitCrusherProcessor, NoiseIsAudibleAndFilteredOnly)
{
    CrusherRig rig;
    // -20 dB is an amplitude of 0.1. With the mode at 0 the noise must sound even over silence,
    // and as it is random only a range is asked for: above 0.001, so that it is there, and below
    // 0.2.
    setValue (rig.param (P::noiseIndex), -20.0f);
    setValue (rig.param (P::noiseModeIndex), 0.0f);
    const auto silence = [] (int, int) { return 0.0f; };
    rig.run (silence);
    auto& out = rig.run (silence);
    EXPECT_GT (rms (out, 0), 0.001);
    EXPECT_LT (rms (out, 0), 0.2);
}

// A scene keeps the filter's state in "filter" and its load puts back the ranges and the LFO depth.
TEST (BitCrusherProcessor, SceneRestoresRangesDepthAndFilter)
{
    BitCrusherProcessor saved;
    // A mark to look for later: the second processor can get this 3 only through the scene.
    saved.noiseFilter.filterType = 3;
    juce::ValueTree scene ("scene");
    scene.setProperty ("own", 1, nullptr);
    saved.saveScene (scene);
    EXPECT_TRUE (scene.getChildWithName ("filter").isValid());
    EXPECT_EQ ((int) scene.getProperty ("own"), 1) << "the scene itself is not emptied";

    BitCrusherProcessor loaded;
    // Both ranges are narrowed so that the load has something to undo: bits must go from 4..6 back
    // to 2..24, rate from 1..7 back to 1..200.
    ParameterSetup::setBothRanges (*loaded.getControlParameter (P::bitsIndex), 4.0f, 6.0f);
    ParameterSetup::setBothRanges (*loaded.getControlParameter (P::rateIndex), 1.0f, 7.0f);
    auto* lfo = loaded.getFilterLfo();
    ASSERT_NE (lfo, nullptr);
    // A parameter's modulation depths are indexed by the modulator's place in mods, so the filter
    // LFO's place has to be found before its depth can be set.
    int slot = -1;
    for (int i = 0; i < loaded.mods.size(); ++i)
        if (loaded.mods.getMod (i).get() == lfo)
            slot = i;
    ASSERT_GE (slot, 0);
    // Held by reference and read again after the load, so this relies on the load keeping the same
    // value object.
    auto& depths = loaded.getControlParameter (P::filterFreqIndex)->getValueObject()->mod_scalars;
    depths.set (slot, 0.1f);

    loaded.loadScene (scene);
    // Wait until the filter has applied its state; filterType is read further down.
    ASSERT_TRUE (state_testing::waitForApplied (loaded.noiseFilter, 1));
    for (auto [index, lo, hi] : { std::tuple { P::bitsIndex, 2.0f, 24.0f }, std::tuple { P::rateIndex, 1.0f, 200.0f } })
    {
        const auto& props = loaded.getControlParameter (index)->getValueObject()->getActiveProps();
        EXPECT_EQ (props.fullRange.start, lo);
        EXPECT_EQ (props.fullRange.end, hi);
        EXPECT_EQ (props.currentRange.start, lo);
        EXPECT_EQ (props.currentRange.end, hi);
    }
    EXPECT_FLOAT_EQ (depths[slot], 0.5f);
    EXPECT_EQ (loaded.noiseFilter.filterType.load(), 3);
    EXPECT_TRUE (loaded.getFilterLfo()->fixedType);
}

// Names are saved identifiers: the filter proxies and the LFO links as the crusher names them.
TEST (BitCrusherProcessor, ParameterNames)
{
    BitCrusherProcessor p;
    // The loop below runs to numParams over a list of 16 names, so a new parameter needs its name
    // added at the matching index.
    ASSERT_EQ (p.getNumParams(), (int) P::numParams);
    const char* names[] = { "Enabled", "Mix", "Noise", "Bits", "Rate Redux", "Noise Mode", "Spread", "Filter Enabled", "Filter Mix",
                            "Filter Freq", "Filter Res", "Filter Gain", "Freq", "Amp", "Skew", "Phase" };
    for (int i = 0; i < P::numParams; ++i)
        EXPECT_EQ (p.getControlParameter (i)->getName (100), juce::String (names[i])) << i;
    EXPECT_EQ (p.getName(), "BitCrusher");
    // The code is written out as 17 instead of taken from typeCode, so that a change to the
    // constant fails here. The caller owns the instance the factory returns.
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (17));
    EXPECT_NE (dynamic_cast<BitCrusherProcessor*> (made.get()), nullptr);
}

//==============================================================================
namespace
{
struct CrusherEditorRig
{
    CrusherEditorRig() { StyleSheet::installIfMissing(); }
    // Declared before the UI, so that it is built first and destroyed last: the editor is made
    // from this processor.
    BitCrusherProcessor processor;
    std::unique_ptr<BitCrusherUI> ui { dynamic_cast<BitCrusherUI*> (processor.createNativeUI()) };
};
}   // namespace

// At 620 x 300 everything has its place; as a small desktop window only the scope shows.
TEST (BitCrusherUI, LayoutInsideTheFrameAndAsItsOwnWindow)
{
    CrusherEditorRig r;
    auto& ui = *r.ui;
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 620, 300));
    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> expected;
    };
    // Rectangles are x, y, width, height, and neighbours share edges: the scope ends at y = 285,
    // where the bits slider starts, the filter graph at 27 + 160 = 187, where its frequency slider
    // starts, and the mix slider at 600 + 20 = 620, the frame's right edge.
    for (const auto& c : { Case { &ui.scope, { 15, 0, 285, 285 } }, Case { &ui.noiseModeButton, { 556, 0, 40, 25 } },
                           Case { ui.filterGraph.get(), { 435, 27, 161, 160 } }, Case { ui.sliders[P::bitsIndex], { 15, 285, 285, 15 } },
                           Case { ui.sliders[P::rateIndex], { 0, 0, 15, 285 } }, Case { ui.sliders[P::mixIndex], { 600, 0, 20, 285 } },
                           Case { ui.sliders[P::filterFreqIndex], { 435, 187, 161, 15 } } })
        EXPECT_EQ (c.c->getBounds(), c.expected);
    EXPECT_EQ (ui.sliders[P::rateIndex]->getName(), "Rate Redux");
    EXPECT_TRUE ((bool) ui.getProperties()["miniview"]);

    // No pixel is compared; this only makes the whole component tree run its paint code without a
    // window.
    juce::Image image (juce::Image::ARGB, 620, 300, true);
    juce::Graphics g (image);
    ui.paintEntireComponent (g, false);

    ui.addToDesktop (0);
    // JUCE calls resized() only when the size changes, so the new size has to differ from 620 x
    // 300 for the window layout to be applied.
    ui.setSize (400, 250);
    EXPECT_EQ (ui.scope.getBounds(), juce::Rectangle<int> (0, 0, 400, 250));
    // JUCE draws the last child on top, so the scope covers its siblings.
    EXPECT_EQ (ui.getChildren().getLast(), &ui.scope);
    ui.removeFromDesktop();
}

// A scene load sets the toggle, quietly; a click sets the parameter; a drag on the scope moves
// "Bits" across and "Rate Reduction" down.
TEST (BitCrusherUI, ToggleFollowsLoadsAndTheScopeIsAPad)
{
    CrusherEditorRig r;
    auto& ui = *r.ui;
    auto& mode = *r.processor.getControlParameter (P::noiseModeIndex);
    EXPECT_TRUE (ui.noiseModeButton.getToggleState());

    mode.updateValue (0.0f, false, 0.0);
    juce::ValueTree scene ("scene");
    // The scene is empty, so the parameter keeps the 0 set above and the button has to follow it.
    r.processor.loadScene (scene);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! ui.noiseModeButton.getToggleState(); }, 3000));
    EXPECT_EQ (mode.getValue(), 0.0f) << "no click went back";

    ui.noiseModeButton.triggerClick();
    // triggerClick only posts the click, so messages must run before the parameter moves. A
    // timeout here shows up in the next check.
    testing_helpers::runMessageLoopUntil ([&] { return mode.getValue() != 0.0f; }, 2000);
    EXPECT_EQ (ParameterSetup::valueOf (mode), 1.0f);

    auto& bits = *r.processor.getControlParameter (P::bitsIndex);
    auto& rate = *r.processor.getControlParameter (P::rateIndex);
    const float bitsBefore = bits.getValue(), rateBefore = rate.getValue();
    // 100 pixels across a scope 285 wide is about 0.35 of its width, well over the 0.1 asked of
    // the bits. For the rate only a change is checked, not its direction.
    control_testing::drag (ui.scope, { 50.0f, 50.0f }, { 150.0f, 150.0f });
    EXPECT_GT (bits.getValue(), bitsBefore + 0.1f);
    EXPECT_NE (rate.getValue(), rateBefore);
}
