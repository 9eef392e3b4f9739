// Loading state: the settings job, the loading test the audio callback asks, preset refresh
// and the worker's apply-state job.
#include "framework/InternalPlugin.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/PlugLoadSave.h"

void InternalPlugin::loadSettingsIfNeeded()
{
    if (! isProductProcessor || settingsTree.getNumProperties() > 0)
        return;

    settingsTree.setProperty ("loaded", true, nullptr);
    plugLoadSave->startJob (PlugLoadSave::loadSettingsJob);
}

void InternalPlugin::setLoadJobMayRun (bool mayRun) noexcept
{
    // The exchange counts each instance once, however often a job is launched or ended.
    if (loadJobMayRun.exchange (mayRun, std::memory_order_acq_rel) != mayRun)
        loadJobsMayRun.fetch_add (mayRun ? 1 : -1, std::memory_order_acq_rel);
}

bool InternalPlugin::isLoading()
{
    if (loadJobsMayRun.load (std::memory_order_acquire) == 0)
        return false;
    if (loadJobMayRun.load (std::memory_order_acquire) && plugLoadSave != nullptr && plugLoadSave->isBusy())
        return true;

    // Runs on the audio thread: the chain is read as it is (never made here), and a slot whose
    // lock is busy counts as not loading.
    bool loading = false;
    if (auto* chain = effectsHost.get())
        chain->forEachSlot ([&loading] (PluginReferencer& slot) {
            if (auto* effect = slot.getEffect(); effect != nullptr && ! loading)
                effect->withNativeInstance ([&loading] (InternalPlugin& nested) { loading = nested.isLoading(); });
        });
    return loading;
}

bool InternalPlugin::isSaving() { return plugLoadSave != nullptr && plugLoadSave->isSavingPreset(); }

void InternalPlugin::refreshPreset()
{
    const auto name = getCurrentPresetName();
    if (name.isEmpty())
        return;

    const auto nodeName = name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    if (nodeName.isNotEmpty())
    {
        const juce::ScopedLock sl (presetsLock());
        presetsTree.removeChild (presetsTree.getChildWithName (nodeName), nullptr);
    }

    // Only a pack's copy goes, to be fetched again; a factory preset found instead is only ever
    // read, and the user's own is theirs: it is read again as it is.
    if (const auto file = getPresetFile (name); ! isUsersOwnPreset (file))
        deleteOwnPresetFile (file);

    allPresetNames.removeString (name, false);

    clearMetaAndState();
    loadPreset (name, true);
}

//==============================================================================
bool InternalPlugin::applyState (juce::ValueTree tree, StateOrigin origin, juce::Thread& worker)
{
    // The callback fades the processed signal out while we are loading; nothing is written
    // until only the dry input is heard, or the audio is not running at all.
    if (loadingFadeState.waitForSilence (worker, *this) == LoadingFadeHandshake::WaitResult::exitRequested)
        return false;

    if (! tree.isValid() || tree.getNumChildren() == 0 || worker.threadShouldExit())
        return false;

    if (! isProductProcessor)
        enabledParam.loadScene (tree);

    // The session is the host's: a preset saved from a host's chunk carries one too.
    const bool loadsSession = origin == StateOrigin::hostRestore && tree.getChildWithName ("session").isValid();

    // Older trees have no count; a count from outside is kept within reason, and the array
    // always keeps one slot.
    const int numMods = juce::jlimit (1, ModulatorArray::maxMods, tree.hasProperty ("numOfMods") ? (int) tree["numOfMods"] : 4);
    {
        juce::Array<MidiParam*> params;
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                params.add (p);

        while (mods.size() > numMods)
            mods.removeMod (mods.size() - 1, params);
        while (mods.size() < numMods)
            mods.addMod (AutoMod::plainMod);
        modsChanged.sendChangeMessage();
    }

    if (! applyModulatorScenes (tree, numMods, worker))
        return false;

    loadParameterScenes (tree, origin);

    if (worker.threadShouldExit())
        return false;

    for (auto [strip, name] : { std::pair<AudioNode*, const char*> { &inNode, "inNode" }, { &outNode, "outNode" } })
    {
        strip->loadScene (tree.getOrCreateChildWithName (name, nullptr));
    }

    if (loadsSession)
        loadSession (tree.getChildWithName ("session"));

    loadScene (tree);

    if (worker.threadShouldExit())
        return false;

    // The settings job cannot wait for this thread, which is its own: the settings load here.
    if (isProductProcessor && settingsTree.getNumProperties() == 0)
    {
        settingsTree.setProperty ("loaded", true, nullptr);
        loadSettings();
    }

    sendChangeMessage();
    tellHostOfDisplayChange (juce::AudioProcessorListener::ChangeDetails()
                                 .withLatencyChanged (true)
                                 .withParameterInfoChanged (true)
                                 .withProgramChanged (true));
    ++statesApplied;
    return true;
}

bool InternalPlugin::applyModulatorScenes (juce::ValueTree tree, int numMods, juce::Thread& worker)
{
    for (int i = 0; i < numMods; ++i)
    {
        if (worker.threadShouldExit())
            return false;

        const juce::Identifier nodeName ("mod" + juce::String (i));
        auto node = tree.getOrCreateChildWithName (nodeName, nullptr);

        auto current = mods.getMod (i);
        const bool fixed = current != nullptr && current->fixedType;

        if (node.hasProperty ("modType"))
        {
            const int type = (int) node["modType"];
            if (fixed && current->modType.load() != type)
                continue;
            setMod (i, (AutoMod::MOD_TYPE) type);
        }
        else if (node.getNumChildren() == 0)
        {
            if (! fixed)
                setMod (i, AutoMod::plainMod);
            continue;
        }
        else if (node.getChildWithName ("Phase").isValid())
            setMod (i, AutoMod::lfoMod);
        else if (node.getChildWithName ("Attack").isValid())
            setMod (i, AutoMod::adsrMod);
        else if (node.getChildWithName ("Steps").isValid())
            setMod (i, AutoMod::sequencerMod);
        else
            continue;

        if (auto mod = mods.getMod (i))
            mod->loadScene (node);
    }
    return true;
}
