#include "effectshost/EffectsHost.h"
#include "engine/PluginProcessor.h"

// The host's only way in: every processor the host talks to is made here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A host may build us on a thread of its own. The constructors wire listeners whose first
    // change messages would otherwise reach the object on the message thread while the
    // subclass is still being built.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    auto* processor = new VarnockProcessor();
    processor->isProductProcessor = true;

    if (processor->effectsHost == nullptr)
    {
        auto* chain = processor->getEffectsHost();
        chain->setName ("FXHost");
        chain->displayName = "Effects Host";
        while (chain->getNumSlots() < 4)
            chain->addEffect();
    }

    processor->loadSettingsIfNeeded();
    processor->initParams();
    return processor;
}
