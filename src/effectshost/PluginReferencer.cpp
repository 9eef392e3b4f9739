#include "effectshost/PluginReferencer.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginWindow.h"
#include "effectshost/EffectsHost.h"
#include "framework/InternalPlugin.h"
#include "framework/NativePluginList.h"
#include "parameters/ParameterSetup.h"
#include "effectshost/TW_PluginFormatManager.h"
#include "framework/UserAlert.h"

std::function<void (const juce::String&)> PluginReferencer::loadErrorObserver;

void PluginReferencer::showLoadError (const juce::String& errorText)
{
    const auto text = "Sorry, Plugin cannot load.\n\n" + errorText;
    if (loadErrorObserver != nullptr)
    {
        loadErrorObserver (text);
        return;
    }
    UserAlert::warn (text);
}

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

    // The slot starts fading to its input now; the instance goes once it is no longer heard.
    // Switching the effect off instead would end its sound at one sample, since the effect
    // shares the slot's power switch and passes its input at once.
    effect->beginLeaving();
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

std::pair<double, int> PluginReferencer::preparedFormat() const
{
    auto* chain = effect != nullptr ? effect->host.get() : nullptr;
    const double rate = chain != nullptr ? chain->preparedSampleRate.load() : 0.0;
    const int block = chain != nullptr ? chain->preparedBlockSize.load() : 0;
    return { rate > 0.0 ? rate : 44100.0, block > 0 ? block : 512 };
}

void PluginReferencer::refreshLoadedPlugin()
{
    if (effect == nullptr)
        return;

    const auto wanted = getDescription();
    const bool native = wanted.category == "Native";

    if (auto* loaded = effect->getPlugin(); loaded != nullptr && wanted.uniqueId != 0
                                            && (native ? loaded->getPluginDescription().uniqueId == wanted.uniqueId
                                                       : effect->pluginIdentifier == wanted.createIdentifierString()))
    {
        applyLoaded();
        return;
    }

    if (wanted.uniqueId == 0)
    {
        destroyPlugin();
        return;
    }

    if (! native)
    {
        loadExternal (wanted);
        return;
    }

    // Built and prepared before the slot is touched: the audio thread keeps running the
    // old instance meanwhile and never waits for this.
    std::unique_ptr<juce::AudioPluginInstance> created (InternalPlugin::CreatePluginInstance (wanted.uniqueId));
    auto* nativeInstance = dynamic_cast<InternalPlugin*> (created.get());
    if (nativeInstance == nullptr)
        return;

    nativeInstance->isInEffectSlot = true;

    const auto [rate, blockSize] = preparedFormat();
    nativeInstance->prepareToPlay (juce::jmax (44100.0, rate), blockSize);
    nativeInstance->setPlayHead (&sharedData->playHead);

    effect->installPlugin (std::move (created));
    nativeInstance->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // A scene asked for this plug-in before it existed: it gets that scene's settings now.
    if (const auto node = effect->getSceneNode(); node.getNumProperties() > 0)
        effect->loadScene (node);

    linkToOtherParamArray (effect.get());
}

void PluginReferencer::loadExternal (const juce::PluginDescription& wanted)
{
    const auto id = wanted.createIdentifierString();
    auto known = sharedData->knownPluginList.getTypeForIdentifierString (id);
    if (known == nullptr)
        return;

    // The instance is made, laid out, prepared and given its saved state while the old one
    // keeps playing; the audio thread is kept out only for the exchange of the two.
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    const auto [rate, blockSize] = preparedFormat();
    if (auto* format = TW_PluginFormatManager::findFormatFor (sharedData->pluginFormats(), *known))
        instance = format->createInstanceFromDescription (*known, rate, blockSize, error);
    else
        error = TW_PluginFormatManager::noFormatReason (sharedData->pluginFormats(), *known);

    if (error.isNotEmpty() || instance == nullptr)
    {
        instance.reset();
        showLoadError (error);
        return;
    }

    // A plug-in that refuses stereo keeps the layout it has.
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = known->isInstrument ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::stereo();
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    instance->setBusesLayout (layout);

    instance->prepareToPlay (rate, blockSize);
    instance->setPlayHead (&sharedData->playHead);

    const auto node = effect->getSceneNode();
    if (node.isValid())
        PluginEffect::restoreState (*instance, node);

    effect->installPlugin (std::move (instance), id);
    effect->enabled.updateValue (1.0f, true, 0.0);

    if (node.isValid() && node.getNumProperties() > 0)
        for (auto* p : { &effect->enabled, &effect->mix, &effect->live })
            p->loadScene (node);
    effect->changeListenerCallback (&effect->live);

    linkToOtherParamArray (effect.get());
}

void PluginReferencer::applyLoaded()
{
    effect->stay();
    effect->linkParameters();
    if (const auto node = effect->getSceneNode(); node.isValid() && node.getNumProperties() > 0)
        effect->loadScene (node);
    effect->sendChangeMessage();
    linkToOtherParamArray (effect.get());
}

void PluginReferencer::destroyPlugin()
{
    if (effect == nullptr)
        return;

    if (! effect->hasPlugin())
        return;

    // The effect closes the instance's windows and rows and keeps the audio thread out only
    // for the exchange; no slot lock is held here while it takes the message-manager lock.
    effect->removePlugin();

    for (int k = 0; k < getNumParams(); ++k)
        if (auto* p = getControlParameter (k))
        {
            p->setName ("p." + juce::String (k));
            ParameterSetup::setBothRanges (*p, 0.0f, 1.0f);
            p->setUnits ({});
            p->sendChangeMessage();
        }
    sendChangeMessage();
}
