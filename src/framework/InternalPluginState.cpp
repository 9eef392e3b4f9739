#include "framework/InternalPlugin.h"
#include "framework/PlugLoadSave.h"
#include "framework/ProductInfo.h"
#include "framework/SafeTreeReader.h"

namespace
{
const juce::String idCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_" };

// A host save waits this long for a running load before it stores the pending tree instead.
constexpr int saveWaitForLoadMs = 1500;
constexpr int stopJobMs = 3000;
} // namespace

//==============================================================================
juce::Identifier InternalPlugin::getPlugID() const
{
    const auto id = getName().retainCharacters (idCharacters);
    return id.isNotEmpty() ? juce::Identifier (id) : juce::Identifier ("Plugin");
}

juce::ValueTree InternalPlugin::getStateTree() const
{
    const juce::SpinLock::ScopedLockType sl (stateTreeHandleLock);
    return stateTree;
}

juce::ValueTree InternalPlugin::getStateTree (StateOrigin& origin) const
{
    const juce::SpinLock::ScopedLockType sl (stateTreeHandleLock);
    origin = stateOrigin;
    return stateTree;
}

void InternalPlugin::setStateTree (juce::ValueTree newState, StateOrigin origin)
{
    juce::ValueTree old;
    {
        const juce::SpinLock::ScopedLockType sl (stateTreeHandleLock);
        old = stateTree;
        stateTree = newState;
        stateOrigin = origin;
    }
    // The old tree's listeners (and possibly its last reference) go outside the spin lock.
    old.removeListener (this);
}

void InternalPlugin::requestStateLoad()
{
    stateLoadPending = true;
    loadRequest.sendChangeMessage();
}

bool InternalPlugin::settleRunningLoad()
{
    if (plugLoadSave != nullptr && plugLoadSave->isApplyingState()
        && juce::Thread::getCurrentThread() != plugLoadSave.get())
    {
        // The load is left to finish: stopping it would leave the state half-applied.
        plugLoadSave->waitForThreadToExit (saveWaitForLoadMs);
        if (plugLoadSave->isApplyingState())
            return false;
    }
    return ! stateLoadPending.load();
}

//==============================================================================
juce::ValueTree InternalPlugin::SaveVar (bool includeSession)
{
    const auto current = getStateTree();

    // A state that was handed over but is not applied yet is what the object is about to be.
    // Reading the parameters now would mix the old values into it, so the pending tree is stored
    // as it is (unless it holds nothing, in which case it will not be applied either).
    if (! settleRunningLoad() && current.getNumChildren() > 0)
        return current.createCopy();

    auto result = current.getType() == getPlugID() ? current.createCopy() : juce::ValueTree (getPlugID());

    if (includeSession)
        saveSession (result.getOrCreateChildWithName ("session", nullptr));

    enabledParam.saveScene (result);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            if (p->settingsScope == 0 || (p->settingsScope == 1 && includeSession))
                p->saveScene (result);

    inNode.saveScene (result.getOrCreateChildWithName ("inNode", nullptr));
    outNode.saveScene (result.getOrCreateChildWithName ("outNode", nullptr));

    const int numMods = mods.size();
    result.setProperty ("numOfMods", numMods, nullptr);
    for (int i = 0; i < numMods; ++i)
    {
        if (auto mod = mods.getMod (i))
        {
            auto node = result.getOrCreateChildWithName ("mod" + juce::String (i), nullptr);
            node.setProperty ("modType", mod->modType.load(), nullptr);
            mod->saveScene (node);
        }
    }

    saveScene (result);

    if (metaTree.hasProperty ("name"))
        result.setProperty ("loaded_preset", metaTree["name"], nullptr);

    presetTree = current.createCopy();
    return result;
}

void InternalPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = SaveVar (true);
    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    tree.writeToStream (out);
}

void InternalPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    const auto before = getStateTree();
    setStateFromData (data, sizeInBytes, StateOrigin::hostRestore);
    const auto restored = getStateTree();
    if (restored == before || restored.getNumChildren() == 0)
        return;

    // The worker applies the chunk later, behind its fade. A host reads the parameters, and may
    // save again, as soon as this returns: the values it can see come in now. A job still
    // running for an older state would write its values over them, so it ends first.
    if (plugLoadSave != nullptr)
        plugLoadSave->stopJob (stopJobMs);
    restoreHostValues (restored);
}

void InternalPlugin::restoreHostValues (juce::ValueTree restored)
{
    loadParameterScenes (restored, StateOrigin::hostRestore);
}

void InternalPlugin::loadParameterScenes (juce::ValueTree tree, StateOrigin origin)
{
    // A host's restore gets back every value the host can set. A preset leaves the meta
    // parameters (the product's own switches) as they are, though a product preset, saved from
    // the host's chunk, holds them all: what decides is where the load comes from.
    const bool restoresAll = origin == StateOrigin::hostRestore;

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        if (p == nullptr)
            continue;
        if (p->isCommand)
            p->releaseCommand();
        else if (p->settingsScope == 0 || (p->settingsScope == 1 && restoresAll))
            restoresAll ? p->restoreScene (tree) : p->loadScene (tree);
    }
}

void InternalPlugin::setStateFromData (const void* data, int size, StateOrigin origin)
{
    presetLoadAsked = true;
    lastStateLoadTime = (juce::int64) juce::Time::getMillisecondCounter();

    if (data == nullptr || size <= 0)
        return;

    auto tree = SafeTreeReader::readXmlForm (data, (size_t) size);
    if (! tree.isValid())
    {
        // Anything that is not a complete, well-formed tree is ignored: the object keeps its state.
        auto binary = SafeTreeReader::readBinary (data, (size_t) size);
        if (binary.isValid())
            LoadVar (binary, origin);
        return;
    }

    // From the worker itself this returns at once: its own job goes on.
    if (plugLoadSave != nullptr)
        plugLoadSave->stopJob (stopJobMs);

    updateLibraryMeta (tree);

    auto asset = tree.getChildWithName ("asset");
    if (asset.isValid() && asset.hasProperty ("id"))
        addAssetMetaData (asset);

    if (origin != StateOrigin::hostRestore)
        tree.removeChild (tree.getChildWithName ("session"), nullptr);

    setStateTree (tree, origin);

    if (isProductProcessor && (float) (double) tree.getProperty ("product_version", 0.0) != productVersion)
        refreshPresetMeta (false);

    requestStateLoad();
}

void InternalPlugin::LoadVar (juce::ValueTree tree, StateOrigin origin)
{
    if (! tree.isValid())
        return;

    setStateTree (tree, origin);

    // A state that the loader took from the current preset's own file names that preset: the
    // loader has already pointed the metadata at its node, which a second read would overwrite.
    const auto presetName = tree["loaded_preset"].toString();
    if (presetName.isNotEmpty() && ! (metaTree.hasProperty ("path") && presetName.equalsIgnoreCase (getCurrentPresetName())))
    {
        // The name only selects a preset inside our preset folders; it is never a path.
        const auto file = getPresetFile (presetName);
        if (file.existsAsFile())
        {
            auto preset = loadPresetXml (file);

            const auto bytes = decodePresetState (preset["state"].toString());
            presetTree = SafeTreeReader::readBinary (bytes.getData(), bytes.getSize());

            metaTree.removeAllProperties (nullptr);
            if (preset.isValid())
                metaTree.copyPropertiesFrom (preset, nullptr);
            metaTree.removeProperty ("state", nullptr);

            auto asset = preset.isValid() ? preset.getChildWithName ("asset").createCopy() : juce::ValueTree();
            if (! asset.isValid())
                asset = juce::ValueTree ("asset");
            metaTree.removeChild (metaTree.getChildWithName ("asset"), nullptr);
            metaTree.addChild (asset, 0, nullptr);
        }
    }

    if (plugLoadSave == nullptr || juce::Thread::getCurrentThread() != plugLoadSave.get())
        requestStateLoad();
}

void InternalPlugin::saveToTree (juce::ValueTree& scene)
{
    for (int i = scene.getNumChildren(); --i >= 0;)
        scene.removeChild (i, nullptr);
    scene.removeAllProperties (nullptr);

    const auto built = SaveVar (false);
    auto nested = scene.getOrCreateChildWithName (built.getType(), nullptr);
    nested.copyPropertiesAndChildrenFrom (built, nullptr);

    if (metaTree.isValid())
        scene.copyPropertiesFrom (metaTree, nullptr);
    else
        scene.removeAllProperties (nullptr);

    auto asset = metaTree.getChildWithName ("asset");
    if (asset.isValid())
        scene.addChild (asset.createCopy(), 0, nullptr);
}

void InternalPlugin::loadFromTree (juce::ValueTree& scene)
{
    // From the worker itself this returns at once: its own job goes on.
    if (plugLoadSave != nullptr)
        plugLoadSave->stopJob (stopJobMs);

    clearMetaAndState();

    {
        const juce::ScopedTryLock tl (stateLock);
        if (tl.isLocked())
        {
            metaTree.copyPropertiesFrom (scene, nullptr);
            auto asset = scene.getChildWithName ("asset");
            if (asset.isValid())
                metaTree.addChild (asset.createCopy(), 0, nullptr);
        }
    }

    updateLibraryMeta (scene);

    auto nested = scene.getChildWithName (getPlugID());
    if (nested.isValid())
        LoadVar (nested);
}

juce::var InternalPlugin::getPresetProperty (juce::String name, const juce::var& defaultValue)
{
    if (name.isEmpty())
        return defaultValue;
    return getStateTree().getProperty (juce::Identifier (name), defaultValue);
}

void InternalPlugin::setPresetProperty (juce::String name, juce::var value)
{
    if (name.isEmpty())
        return;

    // A fresh object's state is not of our type yet, and a save would start from an empty tree
    // and drop the property: it becomes our type first.
    StateOrigin origin;
    auto state = getStateTree (origin);
    if (state.getType() != getPlugID())
    {
        juce::ValueTree retyped (getPlugID());
        retyped.copyPropertiesAndChildrenFrom (state, nullptr);
        setStateTree (retyped, origin);
        state = retyped;
    }
    state.setProperty (juce::Identifier (name), value, nullptr);
}
