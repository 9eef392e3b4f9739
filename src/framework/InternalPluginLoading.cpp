#include "framework/InternalPlugin.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/PlugLoadSave.h"

namespace
{
} // namespace

//==============================================================================
void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &loadRequest)
    {
        stateLoadPending = false;
        plugLoadSave->startJob (PlugLoadSave::applyStateJob, getStateTree());
    }
    else if (source == &liveParam)
    {
        applyLiveSwitch();
    }
    else if (effectsHost != nullptr && source == effectsHost.get())
    {
        if (auto* hostPlayHead = getPlayHead())
            effectsHost->setPlayHead (hostPlayHead);
    }

    sendChangeMessage();
}

void InternalPlugin::applyLiveSwitch()
{
    const float v = liveParam.getValueObject()->value.load();
    const bool live = std::isnan (v) || v != 0.0f;

    enabledParam.getValueObject()->setColor (live ? juce::Colours::lightblue : juce::Colours::gold, false);
    if (liveParam.getValue() != (live ? 1.0f : 0.0f))
        liveParam.updateValue (live ? 1.0f : 0.0f, false, 0.0);
    enabledParam.midiButtonMode = live ? 2 : 1;

    auto& props = enabledParam.getValueObject()->getActiveProps();
    props.fullRange = juce::NormalisableRange<float> (0.0f, 1.0f);
    props.currentRange = juce::NormalisableRange<float> (0.0f, 1.0f);
    enabledParam.setRange (0.0f, 1.0f);
    enabledParam.getValueObject()->integersOnly = true;
}

void InternalPlugin::loadSettingsIfNeeded()
{
    if (! isProductProcessor || settingsTree.getNumProperties() > 0)
        return;

    settingsTree.setProperty ("loaded", true, nullptr);
    plugLoadSave->startJob (PlugLoadSave::loadSettingsJob);
}

bool InternalPlugin::isLoading()
{
    if (plugLoadSave != nullptr && plugLoadSave->isBusy())
        return true;

    // Runs on the audio thread: the chain is read as it is (never made here), and a slot whose
    // lock is busy counts as not loading.
    auto* chain = effectsHost.get();
    if (chain == nullptr)
        return false;

    for (int i = 0; i < chain->getNumSlots(); ++i)
    {
        auto slot = chain->getSlot (i);
        auto* effect = slot != nullptr ? slot->getEffect() : nullptr;
        if (effect == nullptr)
            continue;

        const juce::ScopedTryLock tl (effect->slotLock);
        if (! tl.isLocked())
            continue;
        if (auto* nested = dynamic_cast<InternalPlugin*> (effect->getPlugin()))
            if (nested->isLoading())
                return true;
    }
    return false;
}

bool InternalPlugin::isSaving() { return false; }

void InternalPlugin::refreshPreset()
{
    const auto name = getCurrentPresetName();
    if (name.isEmpty())
        return;

    const auto nodeName = name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    if (nodeName.isNotEmpty())
        presetsTree.removeChild (presetsTree.getChildWithName (nodeName), nullptr);

    // getPresetFile only ever names a file inside our preset folders.
    const auto file = getPresetFile (name);
    if (file.existsAsFile())
        file.deleteFile();

    allPresetNames.removeString (name, false);

    clearMetaAndState();
    loadPreset (name, true);
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    const auto state = getStateTree();
    if (state != presetTree)
        if (! state.isValid() || ! presetTree.isValid() || ! state.isEquivalentTo (presetTree))
            return;

    if (isLoading() || isSaving())
        return;

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        if (p != nullptr && tree == p->paramState && ! p->isMetaParameter())
        {
            if (metaTree.isValid())
                sendChangeMessage();
            return;
        }
    }
}

void InternalPlugin::valueTreeRedirected (juce::ValueTree&) { sendChangeMessage(); }

void InternalPlugin::valueChanged (juce::Value&) {}

//==============================================================================
bool InternalPlugin::applyState (juce::ValueTree tree, juce::Thread& worker)
{
    // The callback fades the processed signal out while we are loading; nothing is written
    // until only the dry input is heard, or the audio is not running at all.
    if (loadingFadeState.waitForSilence (worker, *this) == LoadingFadeHandshake::WaitResult::exitRequested)
        return false;

    if (! tree.isValid() || tree.getNumChildren() == 0 || worker.threadShouldExit())
        return false;

    if (! isProductProcessor)
        enabledParam.loadScene (tree);

    const bool hasSession = tree.getChildWithName ("session").isValid();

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

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            if (p->settingsScope == 0 || (p->settingsScope == 1 && hasSession))
                p->loadScene (tree);

    if (worker.threadShouldExit())
        return false;

    for (auto [strip, name] : { std::pair<AudioNode*, const char*> { &inNode, "inNode" }, { &outNode, "outNode" } })
    {
        strip->loadScene (tree.getOrCreateChildWithName (name, nullptr));
    }

    if (hasSession)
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
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                           .withLatencyChanged (true)
                           .withParameterInfoChanged (true)
                           .withProgramChanged (true));
    ++statesApplied;
    return true;
}
