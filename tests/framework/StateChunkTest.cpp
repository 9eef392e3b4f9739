/*
 * Checks how plug-in state turns into a chunk and back: what a chunk holds, which forms are read,
 * which input is refused and how a restore overlaps with a save. A typical round trip sets
 * parameters on one probe, hands its chunkOf to a second one, waits until the count of applied
 * states has risen and then compares values or whole trees. The wait matters because a restore
 * call returns before a job applies the values. The stored tree and the meta data, in contrast,
 * are read here straight after the call.
 */
#include "framework/SafeTreeReader.h"
#include "framework/globals.h"
#include "StateTestHelpers.h"

using namespace state_testing;

TEST (StateChunk, FreshProductChunkHoldsItsParts)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));

    const auto tree = treeOf (chunkOf (*product));
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "Varnock");
    EXPECT_TRUE (tree.getChildWithName ("session").isValid());
    EXPECT_TRUE (tree.getChildWithName ("intPlugEnabled").isValid());
    EXPECT_TRUE (tree.getChildWithName ("inNode").isValid());
    EXPECT_TRUE (tree.getChildWithName ("outNode").isValid());
    EXPECT_EQ ((int) tree["numOfMods"], 1);
    ASSERT_TRUE (tree.getChildWithName ("mod0").isValid());
    EXPECT_EQ ((int) tree.getChildWithName ("mod0")["modType"], 0);
    EXPECT_FALSE (tree.hasProperty ("loaded_preset"));
    EXPECT_FALSE (tree.hasProperty ("name"));
}

TEST (StateChunk, IdentifierKeepsLettersDigitsAndUnderscore)
{
    ProbePlugin probe;
    // The probe is called "Probe Plug 5"; its spaces are dropped. The result names the root of its
    // state tree, which the tests below rely on when they build trees by hand.
    EXPECT_EQ (probe.getPlugID().toString(), "ProbePlug5");
}

// The three parameters differ in scope: "Drive" is stored in both forms, "Tone" in the full chunk
// alone and "Pref" in neither. SaveVar's flag chooses the form, true for the full chunk.
TEST (StateChunk, ScopesDecideWhatTheChunkAndNestedStateHold)
{
    ProbePlugin probe;
    const auto chunk = probe.SaveVar (true);
    const auto nested = probe.SaveVar (false);

    EXPECT_TRUE (chunk.getChildWithName ("Drive").isValid());
    EXPECT_TRUE (chunk.getChildWithName ("Tone").isValid());
    EXPECT_FALSE (chunk.getChildWithName ("Pref").isValid());
    EXPECT_EQ ((int) chunk["probeKey"], 7);

    EXPECT_TRUE (nested.getChildWithName ("Drive").isValid());
    EXPECT_FALSE (nested.getChildWithName ("Tone").isValid());
    EXPECT_FALSE (nested.getChildWithName ("session").isValid());
}

TEST (StateChunk, RestoredChunkGivesAnEqualChunk)
{
    ProbePlugin source;
    source.param (0).updateValue (0.8f, false, 0.0);
    source.param (1).updateValue (0.2f, false, 0.0);
    source.probeKey = 42;
    source.setPresetProperty ("curve", "1,2,3");
    const auto first = chunkOf (source);

    ProbePlugin target;
    target.setStateInformation (first.getData(), (int) first.getSize());
    ASSERT_TRUE (waitForApplied (target, 1));

    EXPECT_NEAR (target.param (0).getValue(), 0.8f, 1e-6f);
    EXPECT_NEAR (target.param (1).getValue(), 0.2f, 1e-6f);
    EXPECT_EQ (target.probeKey, 42);
    EXPECT_EQ (target.getPresetProperty ("curve", {}).toString(), "1,2,3");

    // Saving the restored probe again covers the whole tree, so a part that was lost without a
    // check of its own above still shows up as a difference.
    const auto second = chunkOf (target);
    EXPECT_TRUE (treeOf (first).isEquivalentTo (treeOf (second)))
        << treeOf (first).toXmlString() << "\n---\n" << treeOf (second).toXmlString();
}

TEST (StateChunk, XmlFormAndBinaryFormBothRestore)
{
    ProbePlugin source;
    source.param (0).updateValue (0.9f, false, 0.0);
    source.param (0).getValueObject()->mod_scalars.addArray ({ 0.0f, 0.75f });
    const auto tree = source.SaveVar (true);

    juce::MemoryBlock xmlForm;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), xmlForm);
    // The XML form starts with this marker word, which copyXmlToBinary puts in front of the text.
    // The assertion makes sure that the first case really exercises that form.
    ASSERT_EQ (*static_cast<const juce::uint32*> (xmlForm.getData()), 0x21324356u);

    juce::MemoryOutputStream binaryForm;
    tree.writeToStream (binaryForm);

    // XML attributes cannot hold a list, so the XML form carries no modulation depths.
    struct Case { const char* what; const void* data; size_t size; float depth; };
    const Case cases[] = { { "xml", xmlForm.getData(), xmlForm.getSize(), 0.0f },
                           { "binary", binaryForm.getData(), binaryForm.getDataSize(), 0.75f } };
    for (const auto& c : cases)
    {
        ProbePlugin target;
        target.setStateInformation (c.data, (int) c.size);
        ASSERT_TRUE (waitForApplied (target, 1)) << c.what;
        EXPECT_NEAR (target.param (0).getValue(), 0.9f, 1e-6f) << c.what;
        EXPECT_EQ (target.param (0).getValueObject()->mod_scalars[1], c.depth) << c.what;
        EXPECT_TRUE (target.getStateTree().getChildWithName ("session").isValid()) << c.what;
    }
}

// The same tree is given as a preset in both forms. Through setStateInformation the XML form keeps
// its session, as the test above shows; with the preset origin it is removed, but from the XML
// form alone.
TEST (StateChunk, XmlPresetLosesItsSessionButBinaryKeepsIt)
{
    ProbePlugin source;
    const auto tree = source.SaveVar (true);
    juce::MemoryBlock xmlForm;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), xmlForm);
    juce::MemoryOutputStream binaryForm;
    tree.writeToStream (binaryForm);

    ProbePlugin a, b;
    a.setStateFromData (xmlForm.getData(), (int) xmlForm.getSize(), InternalPlugin::StateOrigin::preset);
    b.setStateFromData (binaryForm.getData(), (int) binaryForm.getDataSize(), InternalPlugin::StateOrigin::preset);
    EXPECT_FALSE (a.getStateTree().getChildWithName ("session").isValid());
    EXPECT_TRUE (b.getStateTree().getChildWithName ("session").isValid());
    // The session was checked while the loads could still be running; both must end before the
    // probes are destroyed.
    waitUntilIdle (a);
    waitUntilIdle (b);
}

TEST (StateChunk, OfTwoQuickRestoresOnlyTheSecondIsApplied)
{
    ProbePlugin source;
    source.param (0).updateValue (0.1f, false, 0.0);
    const auto first = chunkOf (source);
    source.param (0).updateValue (0.7f, false, 0.0);
    const auto second = chunkOf (source);

    ProbePlugin target;
    target.setStateInformation (first.getData(), (int) first.getSize());
    target.setStateInformation (second.getData(), (int) second.getSize());
    ASSERT_TRUE (waitForApplied (target, 1));
    // One state has been applied by now. The extra 100 ms give a superseded first restore the
    // chance to show itself, which the exact count below would catch.
    testing_helpers::runMessageLoopFor (100);

    EXPECT_EQ (target.getNumStatesApplied(), 1);
    EXPECT_NEAR (target.param (0).getValue(), 0.7f, 1e-6f);
}

TEST (StateChunk, TreeWithoutModulatorCountGetsFourAndOldKindsAreRecognised)
{
    ProbePlugin probe;
    // The tree carries no "numOfMods", so the count falls back to four. "mod0" is known by its
    // "Attack" child and "mod1" by "Phase", "mod2" states its type as a number, and the absent
    // "mod3" becomes a plain one.
    juce::ValueTree tree (probe.getPlugID());
    tree.appendChild (juce::ValueTree ("Drive"), nullptr);
    juce::ValueTree mod0 ("mod0");
    mod0.appendChild (juce::ValueTree ("Attack"), nullptr);
    tree.appendChild (mod0, nullptr);
    juce::ValueTree mod1 ("mod1");
    mod1.appendChild (juce::ValueTree ("Phase"), nullptr);
    tree.appendChild (mod1, nullptr);
    juce::ValueTree mod2 ("mod2");
    mod2.setProperty ("modType", 4, nullptr);
    tree.appendChild (mod2, nullptr);

    probe.LoadVar (tree);
    ASSERT_TRUE (waitForApplied (probe, 1));

    ASSERT_EQ (probe.mods.size(), 4);
    EXPECT_EQ (probe.mods.getMod (0)->modType.load(), AutoMod::adsrMod);
    EXPECT_EQ (probe.mods.getMod (1)->modType.load(), AutoMod::lfoMod);
    EXPECT_EQ (probe.mods.getMod (2)->modType.load(), AutoMod::sequencerMod);
    EXPECT_EQ (probe.mods.getMod (3)->modType.load(), AutoMod::plainMod);
}

TEST (StateChunk, EmptyOrMalformedBlocksChangeNothing)
{
    ProbePlugin probe;
    probe.param (0).updateValue (0.3f, false, 0.0);
    const auto good = chunkOf (probe);

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random rng (7);
    juce::MemoryBlock randomBytes (300);
    rng.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // A child count far above what the block could hold: juce's reader would try to reserve it.
    juce::MemoryOutputStream hostile;
    hostile.writeString ("ProbePlug5");
    // A stored tree is its type name, the number of properties, the properties, the number of
    // children and the children. This one has zero properties and then claims 2147483647 children,
    // with no byte following.
    hostile.writeCompressedInt (0);
    hostile.writeCompressedInt (0x7fffffff);

    struct Case { const char* what; const void* data; int size; };
    const Case cases[] = {
        { "null", nullptr, 10 },
        { "empty", good.getData(), 0 },
        { "truncated", good.getData(), (int) good.getSize() / 2 },
        { "random", randomBytes.getData(), (int) randomBytes.getSize() },
        { "huge count", hostile.getData(), (int) hostile.getDataSize() },
    };
    for (const auto& c : cases)
    {
        probe.setStateInformation (c.data, c.size);
        // Refusal happens within the call itself: no load may have been started for a bad block,
        // and the old value of 0.3 stays.
        EXPECT_FALSE (probe.isLoading()) << c.what;
    }
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (probe.getNumStatesApplied(), 0);
    EXPECT_NEAR (probe.param (0).getValue(), 0.3f, 1e-6f);
}

TEST (StateChunk, ReaderRejectsEveryTruncationOfAValidTree)
{
    ProbePlugin probe;
    juce::MemoryOutputStream out;
    probe.SaveVar (true).writeToStream (out);

    EXPECT_TRUE (SafeTreeReader::isWellFormed (out.getData(), out.getDataSize()));
    // Runs from the empty block up to one byte short of the whole, so a cut inside a name, a count
    // or a value is covered. The complete block was accepted just above, which rules out a reader
    // that refuses everything.
    for (size_t n = 0; n < out.getDataSize(); ++n)
        EXPECT_FALSE (SafeTreeReader::readBinary (out.getData(), n).isValid()) << n;
}

TEST (StateChunk, ReaderRejectsNestingBeyondItsLimit)
{
    juce::ValueTree deep ("root");
    auto node = deep;
    // The handle node walks down while deep keeps the root. The chain ends up maxDepth + 5 levels
    // below the root, and its bytes are otherwise well formed, so the depth alone is the ground
    // for refusal.
    for (int i = 0; i < SafeTreeReader::maxDepth + 5; ++i)
    {
        juce::ValueTree child ("c");
        node.appendChild (child, nullptr);
        node = child;
    }
    juce::MemoryOutputStream out;
    deep.writeToStream (out);
    EXPECT_FALSE (SafeTreeReader::readBinary (out.getData(), out.getDataSize()).isValid());
}

TEST (StateChunk, HostSaveDuringALoadNeverAbandonsIt)
{
    ProbePlugin source;
    source.param (0).updateValue (0.65f, false, 0.0);
    const auto wanted = chunkOf (source);

    ProbePlugin target;
    target.param (0).updateValue (0.1f, false, 0.0);

    // Audio runs but has not reached the bottom of its fade: the job waits.
    target.loadingFadeState.blockDone (false, 512, 44100.0);
    target.setStateInformation (wanted.getData(), (int) wanted.getSize());

    // Before and while the job runs, a host save stores what is about to be applied.
    const auto during = treeOf (chunkOf (target));
    EXPECT_TRUE (during.isEquivalentTo (treeOf (wanted)));

    ASSERT_TRUE (waitForApplied (target, 1));
    EXPECT_NEAR (target.param (0).getValue(), 0.65f, 1e-6f);
    EXPECT_TRUE (treeOf (chunkOf (target)).isEquivalentTo (treeOf (wanted)));
}

TEST (StateChunk, NestedStateRoundTripsThroughAScene)
{
    ProbePlugin inner;
    inner.param (0).updateValue (0.25f, false, 0.0);
    inner.metaTree.setProperty ("name", "Warm", nullptr);
    juce::ValueTree scene ("slot");
    // A scene node may be reused. This leftover must be gone after saveToTree, which shows that
    // the node is emptied before it is filled.
    scene.setProperty ("stale", 1, nullptr);
    inner.saveToTree (scene);

    EXPECT_FALSE (scene.hasProperty ("stale"));
    EXPECT_EQ (scene["name"].toString(), "Warm");
    // The state sits in a child named after the plug-in's identifier, while the preset name is a
    // property of the scene node itself; loadFromTree needs both to bring back value and name.
    ASSERT_TRUE (scene.getChildWithName ("ProbePlug5").isValid());

    ProbePlugin copy;
    copy.loadFromTree (scene);
    ASSERT_TRUE (waitForApplied (copy, 1));
    EXPECT_NEAR (copy.param (0).getValue(), 0.25f, 1e-6f);
    EXPECT_EQ (copy.getCurrentPresetName(), "Warm");
}

TEST (StateChunk, LoadedPresetIsOnlyLookedUpInsideThePresetFolders)
{
    ProbePlugin probe;
    const auto folder = presetDir.getChildFile ("Probe Plug 5");
    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory());

    juce::MemoryOutputStream state;
    probe.SaveVar (false).writeToStream (state);
    // Writes a small preset whose state is the probe's nested tree as hex text. ASSERT_TRUE leaves
    // just this lambda when it fails, not the test.
    auto writePreset = [&] (const juce::File& file, const juce::String& name)
    {
        juce::XmlElement xml ("PRESET");
        xml.setAttribute ("name", name);
        xml.setAttribute ("pack", "Factory");
        xml.setAttribute ("state", juce::String::toHexString (state.getData(), (int) state.getDataSize(), 0));
        ASSERT_TRUE (xml.writeTo (file));
    };
    writePreset (folder.getChildFile ("Sub").getChildFile ("Warm.fx"), "Warm");
    // A real preset file outside the folders: if the name were followed as a path, it would load,
    // so the absolute case cannot pass merely because nothing is there.
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Outside.fx");
    writePreset (outside, "Outside");

    struct Case { const char* what; juce::String name; bool found; };
    const Case cases[] = {
        { "by name, in a sub-folder", "Warm", true },
        { "absolute path", outside.getFullPathName(), false },
        { "relative escape", "../../../../../../tmp/Outside", false },
        { "dots", "..", false },
    };
    for (const auto& c : cases)
    {
        ProbePlugin target;
        juce::ValueTree tree (target.getPlugID());
        tree.setProperty ("loaded_preset", c.name, nullptr);
        tree.appendChild (juce::ValueTree ("Drive"), nullptr);
        target.LoadVar (tree);
        // The tree handed in has no pack, so "Factory" can come only from the preset file. It is
        // read before the wait, since the lookup is done by the time LoadVar returns.
        EXPECT_EQ (target.metaTree["pack"].toString(), c.found ? "Factory" : "") << c.what;
        EXPECT_EQ (target.presetTree.isValid() && target.presetTree.getType() == target.getPlugID(), c.found) << c.what;
        waitUntilIdle (target);
    }
    outside.deleteFile();
}

TEST (StateChunk, ProductRoundTripKeepsItsChunkAndIgnoresTheStoredEnableSwitch)
{
    auto source = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*source));
    source->enabledParam.updateValue (0.0f, false, 0.0);
    const auto chunk = chunkOf (*source);
    EXPECT_TRUE (treeOf (chunk).getChildWithName ("intPlugEnabled").isValid());

    auto product = makeProduct();
    ProbePlugin probe;
    for (InternalPlugin* target : { static_cast<InternalPlugin*> (product.get()), static_cast<InternalPlugin*> (&probe) })
    {
        ASSERT_TRUE (waitUntilIdle (*target));
        // Starts from the opposite of the stored 0, so the result tells who took the stored
        // switch: the product keeps 1, while a plain plug-in such as the probe goes to 0.
        target->enabledParam.updateValue (1.0f, false, 0.0);
        // A product may have applied states of its own by now, so the wait counts on from here
        // instead of from zero.
        const int before = target->getNumStatesApplied();
        target->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (waitForApplied (*target, before + 1));
        EXPECT_EQ (target->enabledParam.getValue(), target->isProductProcessor ? 1.0f : 0.0f);
    }
    // The restore left the product's switch at 1 by design. It is set to the source's 0 by hand,
    // or the trees compared below would differ in that one node.
    product->enabledParam.updateValue (0.0f, false, 0.0);
    // The looper's scene has its own round trip; loading it fills in settings nodes, and
    // resyncs the loops to the host, which the looper's "Resync" shows.
    const auto withoutLooperScene = [] (juce::ValueTree tree)
    {
        // The argument is a handle, so the children are removed from the caller's tree itself;
        // that is fine here because treeOf builds a new one for each call. "Varnock" is here the
        // child of that name, not the root.
        for (const auto* type : { "Varnock", "Resync" })
            tree.removeChild (tree.getChildWithName (type), nullptr);
        return tree;
    };
    EXPECT_TRUE (withoutLooperScene (treeOf (chunkOf (*product))).isEquivalentTo (withoutLooperScene (treeOf (chunk))));
}
