/*
 * Saves MidiParam objects into juce::ValueTree nodes, loads those nodes into other parameters and
 * checks what comes back. A parameter finds its data in a child node that carries its own name,
 * both in a scene and in the settings. Some tests send the tree through its binary form first,
 * while others build a node by hand to feed in missing, foreign or corrupt properties. The
 * receiving parameter needs the quantisation kinds of the saved one, since measures are ignored
 * where the beat kind is missing.
 */
#include <gtest/gtest.h>

#include "ParamTestHelpers.h"

#include <thread>

using namespace param_test;

namespace
{
// Copies of a ValueTree share one node, so going through bytes gives the loader a tree that has
// nothing but its content in common with the saved one.
juce::ValueTree roundTrip (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());
}

std::unique_ptr<MidiParam> makeRate()
{
    auto p = std::make_unique<MidiParam> ("Rate", juce::NormalisableRange<float> (0.0f, 10.0f));
    p->setQProps (beatQuantized, { 0.015625f, 4.0f }, 0);
    p->setQProps (pitchQuantized, { -24.0f, 24.0f }, 0);
    p->setUnits ("Hz");
    return p;
}
} // namespace

TEST (ParamScene, RestoresAnEqualParameter)
{
    auto saved = makeRate();
    saved->setRange (2.0f, 8.0f);
    saved->setParamValue (7.0f);
    // Three scalars go in but eight are stored: the missing slots are filled with zeros, which is
    // why index 7 is expected to read 0 after loading.
    saved->getValueObject()->mod_scalars.addArray ({ 0.5f, 0.0f, 1.0f });

    juce::ValueTree scene ("state");
    saved->saveScene (scene);
    auto node = scene.getChildWithName ("Rate");
    ASSERT_TRUE (node.isValid());
    EXPECT_TRUE (node.getChildWithName ("Automator").isValid());
    EXPECT_DOUBLE_EQ ((double) node["value"], 7.0);
    EXPECT_DOUBLE_EQ ((double) node["UnQ_Prop_CurrentRange_min"], 2.0);
    EXPECT_FALSE (node.hasProperty ("Beat_Prop_CurrentRange_min"));
    ASSERT_EQ (node["mod_scalars"].getArray()->size(), 8);

    auto loaded = makeRate();
    loaded->loadScene (roundTrip (scene));

    const auto& a = *saved->getValueObject();
    const auto& b = *loaded->getValueObject();
    EXPECT_EQ (b.unQProps.currentRange.start, 2.0f);
    EXPECT_EQ (b.unQProps.currentRange.end, 8.0f);
    EXPECT_EQ (b.units, "Hz");
    EXPECT_FLOAT_EQ (b.value.load(), a.value.load());
    EXPECT_FLOAT_EQ (loaded->getValue(), saved->getValue());
    ASSERT_EQ (b.mod_scalars.size(), 8);
    EXPECT_EQ (b.mod_scalars[0], 0.5f);
    EXPECT_EQ (b.mod_scalars[2], 1.0f);
    EXPECT_EQ (b.mod_scalars[7], 0.0f);
    // paramState holds the normalised value that getValue returns, whereas the scene node holds
    // 7.0 in the parameter's own units.
    EXPECT_DOUBLE_EQ ((double) loaded->paramState["value"], (double) loaded->getValue());
}

TEST (ParamScene, QuantisationIndicesRoundTrip)
{
    for (int beat : { 2, 3, 4, 5 })
    {
        auto saved = makeRate();
        saved->getValueObject()->setBeatQuant ((BeatQuantizations::Beat) beat);
        saved->setParamValue (1.0f);

        juce::ValueTree scene ("state");
        saved->saveScene (scene);
        auto loaded = makeRate();
        loaded->loadScene (roundTrip (scene));

        EXPECT_EQ (loaded->getValueObject()->QIndex.load(), beat);
        EXPECT_EQ (loaded->getValueObject()->units, "meas");
        // The expectation is read from the saved parameter because the beat rules can move 1.0 to
        // different places, for instance 0.75 for dotted and 2/3 for triplets.
        EXPECT_FLOAT_EQ (loaded->getValueObject()->value.load(), saved->getValueObject()->value.load()) << beat;
    }

    auto saved = makeRate();
    saved->getValueObject()->setPitchQuant (MusicalScales::minor);
    // The range has to be narrowed after the scale is chosen, because setPitchQuant resets the
    // pitch range.
    saved->getValueObject()->pitchProps.currentRange.end = 12.0f;
    saved->setParamValue (4.0f);
    juce::ValueTree scene ("state");
    saved->saveScene (scene);
    EXPECT_DOUBLE_EQ ((double) scene.getChild (0)["Pitch_Prop_CurrentRange_max"], 12.0);

    auto loaded = makeRate();
    loaded->loadScene (scene);
    EXPECT_EQ (loaded->getValueObject()->pitch_QIndex.load(), (int) MusicalScales::minor);
    EXPECT_EQ (loaded->getValueObject()->pitchProps.currentRange.end, 12.0f);
    EXPECT_FLOAT_EQ (loaded->getValueObject()->value.load(), 5.0f) << "minor moves 4 up to 5";
}

TEST (ParamScene, InvertedParameterSavesItsHostValue)
{
    MidiParam p ("p", { 0.0f, 10.0f });
    p.setParamValue (7.0f);
    // Setting the flag after the value leaves 7 in place: the host side is 0.7, inverted to 0.3,
    // and 0.3 on 0 to 10 is saved as 3.
    p.inverted = true;
    juce::ValueTree scene ("state");
    p.saveScene (scene);
    EXPECT_NEAR ((double) scene.getChild (0)["value"], 3.0, 1.0e-5);
}

TEST (ParamScene, MissingValueResetsToDefaultAndReadsNothingElse)
{
    MidiParam p ("p", { 0.0f, 10.0f });
    p.setParamValue (6.0f);
    // The default is normalised, so 0.25 on 0 to 10 means a reset to 2.5. The 6 set before makes
    // the reset visible.
    p.getValueObject()->unQProps.defaultValue = 0.25f;

    juce::ValueTree scene ("state");
    juce::ValueTree node ("p");
    node.setProperty ("units", "ms", nullptr);
    node.setProperty ("mod_scalars", juce::Array<juce::var> { 1.0 }, nullptr);
    scene.appendChild (node, nullptr);

    p.loadScene (scene);
    EXPECT_FLOAT_EQ (p.getValueObject()->value.load(), 2.5f);
    EXPECT_EQ (p.getLabel(), "");
    EXPECT_TRUE (p.getValueObject()->mod_scalars.isEmpty());

    MidiParam absent ("absent", { 0.0f, 10.0f });
    absent.setParamValue (6.0f);
    absent.loadScene (scene);
    EXPECT_EQ (absent.getValueObject()->value.load(), 0.0f);
    EXPECT_TRUE (scene.getChildWithName ("absent").isValid()) << "loading adds the missing node";
}

TEST (ParamScene, MixAndPanForceTheirRangesAndIgnoreTheBeatIndex)
{
    juce::ValueTree scene ("state");
    for (auto name : { "Mix", "pAN" })
    {
        juce::ValueTree node (name);
        node.setProperty ("value", 50.0, nullptr);
        node.setProperty ("QIndex", 3, nullptr);
        node.setProperty ("units", "%", nullptr);
        scene.appendChild (node, nullptr);
    }

    MidiParam mix ("Mix", { 0.0f, 1.0f });
    // The beat kind is present here, so the QIndex of 3 is dropped because of the parameter's name
    // and not for want of beat properties.
    mix.setQProps (beatQuantized, { 0.25f, 4.0f }, 0);
    mix.setUnits ("%");
    mix.loadScene (scene);
    // Mix was built with a range of 0 to 1; loading widens it to 0 to 100, and the stored 50 is
    // not clipped to 1.
    EXPECT_EQ (mix.getNormalisableRange().end, 100.0f);
    EXPECT_EQ (mix.getValueObject()->QIndex.load(), 0);
    EXPECT_FLOAT_EQ (mix.getValueObject()->value.load(), 50.0f);

    MidiParam pan ("pAN", { -1.0f, 1.0f });
    pan.loadScene (scene);
    EXPECT_EQ (pan.getNormalisableRange().start, -100.0f);
    EXPECT_FLOAT_EQ (pan.getValueObject()->value.load(), 50.0f);
}

TEST (ParamScene, MetaParametersAndMeasuresWithoutBeatKindAreLeftAlone)
{
    juce::ValueTree scene ("state");
    juce::ValueTree node ("p");
    node.setProperty ("value", 9.0, nullptr);
    node.setProperty ("units", "meas", nullptr);
    scene.appendChild (node, nullptr);

    // A meta parameter skips the value too, while a plain one takes the 9 and ignores just the
    // unit it has no beat kind for.
    MidiParam meta ("p", { 0.0f, 10.0f });
    meta.metaParameter = true;
    meta.loadScene (scene);
    EXPECT_EQ (meta.getValueObject()->value.load(), 0.0f);

    MidiParam plain ("p", { 0.0f, 10.0f });
    plain.loadScene (scene);
    EXPECT_EQ (plain.getValueObject()->value.load(), 9.0f);
    EXPECT_EQ (plain.getLabel(), "");
}

TEST (ParamScene, CorruptIndicesAndRangesAreRepaired)
{
    juce::ValueTree scene ("state");
    juce::ValueTree node ("Rate");
    node.setProperty ("value", 5.0, nullptr);
    node.setProperty ("QIndex", 99, nullptr);
    node.setProperty ("UnQ_Prop_CurrentRange_min", 8.0, nullptr);
    node.setProperty ("UnQ_Prop_CurrentRange_max", 3.0, nullptr);
    scene.appendChild (node, nullptr);

    auto p = makeRate();
    // Index 99 falls back to 0, and a minimum of 8 above a maximum of 3 brings back the full
    // range, in which the value 5 fits.
    p->loadScene (scene);
    EXPECT_EQ (p->getValueObject()->QIndex.load(), 0);
    EXPECT_EQ (p->getValueObject()->unQProps.currentRange.start, 0.0f);
    EXPECT_EQ (p->getValueObject()->unQProps.currentRange.end, 10.0f);
    EXPECT_FLOAT_EQ (p->getValueObject()->value.load(), 5.0f);
}

TEST (ParamSettings, HoldInvertedAndTheMidiMap)
{
    juce::ValueTree settings ("settings");
    {
        MidiParam p ("Feedback", { 0.0f, 1.0f });
        // Loading from a tree without the node clears the inverted flag and adds the node, so the
        // flag has to be set after this call.
        p.loadSettings (settings);
        p.inverted = true;
        p.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 20, 5), 0, 5.0f });
        p.saveSettings (settings);
    }

    auto node = settings.getChildWithName ("Feedback");
    EXPECT_TRUE ((bool) node["inverted"]);
    EXPECT_EQ (node.getChildWithName ("Feedback").getChildWithName ("midiMap").getNumChildren(), 1);

    MidiParam restored ("Feedback", { 0.0f, 1.0f });
    restored.loadSettings (roundTrip (settings));
    EXPECT_TRUE (restored.inverted.load());
    EXPECT_EQ (restored.getNumMessages(), 1);

    juce::ValueTree empty ("settings");
    MidiParam fresh ("Other", { 0.0f, 1.0f });
    fresh.inverted = true;
    fresh.loadSettings (empty);
    EXPECT_FALSE (fresh.inverted.load());
    EXPECT_TRUE (empty.getChildWithName ("Other").isValid());
}

TEST (ParamSettings, ScopeStoresTheSceneInSettings)
{
    juce::ValueTree settings ("settings");
    MidiParam saved ("Level", { 0.0f, 10.0f });
    // With this scope the value travels in the settings tree, so both sides set it before saving
    // or loading.
    saved.settingsScope = 2;
    saved.setParamValue (4.0f);
    saved.saveSettings (settings);

    MidiParam loaded ("Level", { 0.0f, 10.0f });
    loaded.settingsScope = 2;
    loaded.loadSettings (settings);
    EXPECT_FLOAT_EQ (loaded.getValueObject()->value.load(), 4.0f);
}

TEST (ParamScene, LoadOnTheLoadSaveThreadHandsTheStateToTheMessageThread)
{
    MidiParam p ("p", { 0.0f, 10.0f });
    juce::ValueTree scene ("state");
    juce::ValueTree node ("p");
    node.setProperty ("value", 4.0, nullptr);
    node.setProperty ("marker", "loaded", nullptr);
    scene.appendChild (node, nullptr);

    std::thread loader ([&] { p.loadScene (scene); });
    loader.join();
    // The loader has already finished, but no message loop has run since, so the new state is
    // still waiting to be delivered.
    EXPECT_FALSE (p.paramState.hasProperty ("marker")) << "not swapped under the message thread's feet";

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return p.paramState.hasProperty ("marker"); }));
    EXPECT_EQ (p.paramState["marker"].toString(), "loaded");
    EXPECT_NEAR ((double) p.paramState["value"], 0.4, 1.0e-6);
    // ValueTree equality compares the shared node and not the content, so a copy with equal
    // properties counts as different.
    EXPECT_FALSE (p.paramState == node) << "a deep copy, not the scene's node";
}
