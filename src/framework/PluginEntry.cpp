#include "effectshost/EffectsHost.h"
#include "engine/PluginProcessor.h"

// The host's only way in: every processor the host talks to is made here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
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
