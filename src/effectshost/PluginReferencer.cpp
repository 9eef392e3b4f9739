#include "effectshost/PluginReferencer.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginWindow.h"
#include "effectshost/EffectsHost.h"
#include "framework/InternalPlugin.h"
#include "framework/NativePluginList.h"

PluginReferencer::PluginReferencer (const juce::PluginDescription& initialDescription)
    : description (initialDescription)
{
    loadRequest.addChangeListener (this);
}

PluginReferencer::~PluginReferencer()
{
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    masterReference.clear();
    loadRequest.removeChangeListener (this);
    if (effect != nullptr)
        effect->removeChangeListener (this);
    effect = nullptr;
}

void PluginReferencer::setEffect (PluginEffect* newEffect)
{
    jassert (effect == nullptr);
    effect = newEffect;
    if (effect != nullptr)
        effect->addChangeListener (this);
}

EffectRowUI* PluginReferencer::getEffectRowItem()
{
    return new EffectRowUI (this);
}

juce::PluginDescription PluginReferencer::getDescription() const
{
    const juce::ScopedLock sl (descriptionLock);
    return description;
}

void PluginReferencer::loadPlugin (const juce::PluginDescription& desc, bool resetState)
{
    if (desc.name.isEmpty())
        return;

    if (resetState && effect != nullptr)
    {
        effect->setSceneNode ({});
        effect->enabled.updateValue (1.0f, true, 0.0);
    }

    {
        const juce::ScopedLock sl (descriptionLock);
        description = desc;
    }

    // An empty native description asks for the internal effects to be listed afresh.
    // Only the native entries are replaced: the user's scanned plug-ins stay.
    if (desc.uniqueId == 0 && desc.category == "Native")
        refreshNativePlugs (sharedData->knownPluginList);

    loadRequest.sendChangeMessage();
}

void PluginReferencer::loadPlugin (int menuItemId, bool, bool)
{
    const int index = menuItemId - firstMenuItemId;
    const auto effects = sharedData->getEffectsList();
    if (juce::isPositiveAndBelow (index, effects.size()))
        loadPlugin (effects.getReference (index), true);
}

void PluginReferencer::removePlugin()
{
    if (effect == nullptr || ! effect->hasPlugin())
        return;

    effect->getPlugin()->suspendProcessing (true);
    effect->enabled.updateValue (0.0f, true, 0.0);
    {
        const juce::ScopedLock sl (descriptionLock);
        description = juce::PluginDescription();
    }
    effect->setSceneNode ({});
    loadRequest.sendChangeMessage();
}

void PluginReferencer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &loadRequest)
    {
        refreshLoadedPlugin();
    }
    else if (effect != nullptr && source == effect.get())
    {
        const bool on = effect->hasPlugin() && effect->enabled.getValue() != 0.0f;
        for (auto* p : params)
            p->setEnabled (on);
    }
    sendChangeMessage();
}

void PluginReferencer::refreshLoadedPlugin()
{
    if (effect == nullptr)
        return;

    const auto wanted = getDescription();

    if (auto* loaded = effect->getPlugin(); loaded != nullptr && loaded->getPluginDescription().uniqueId == wanted.uniqueId)
        return;

    if (wanted.uniqueId == 0)
    {
        destroyPlugin();
        return;
    }

    // External plug-ins are hosted by the plug-in format manager; that path comes later.
    if (wanted.category != "Native")
        return;

    // Built and prepared before the slot is touched: the audio thread keeps running the
    // old instance meanwhile and never waits for this.
    std::unique_ptr<juce::AudioPluginInstance> created (InternalPlugin::CreatePluginInstance (wanted.uniqueId));
    auto* native = dynamic_cast<InternalPlugin*> (created.get());
    if (native == nullptr)
        return;

    native->isInEffectSlot = true;

    auto* chain = effect->host;
    const int chainBlock = chain != nullptr ? chain->preparedBlockSize.load() : 0;
    const int blockSize = chainBlock > 0 ? chainBlock : sharedData->currentBlockSize.load();
    native->prepareToPlay (juce::jmax (44100.0, sharedData->currentSampleRate.load()), juce::jmax (1, blockSize));
    native->setPlayHead (&sharedData->playHead);

    effect->installPlugin (std::move (created));
    native->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // A scene asked for this plug-in before it existed: it gets that scene's settings now.
    if (const auto node = effect->getSceneNode(); node.getNumProperties() > 0)
        effect->loadScene (node);

    linkToOtherParamArray (effect.get());
}

void PluginReferencer::destroyPlugin()
{
    if (effect == nullptr)
        return;

    const juce::ScopedLock sl (effect->slotLock);
    if (! effect->hasPlugin())
        return;

    effect->getPlugin()->suspendProcessing (true);
    PluginWindow::closeWindowsFor (effect->getPlugin());
    effect->removePlugin();

    for (int k = 0; k < getNumParams(); ++k)
        if (auto* p = getControlParameter (k))
        {
            p->setName ("p." + juce::String (k));
            p->setRange (0.0f, 1.0f);
            p->setUnits ({});
            p->sendChangeMessage();
        }
    sendChangeMessage();
}
