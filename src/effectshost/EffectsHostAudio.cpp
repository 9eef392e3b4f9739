// The chain's share of its owner's block callback: MIDI learn, the slots in order,
// each with its own ramped wet level, then the chain's "FX Mix" / "FX Enable" fade.
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/DryWetMix.h"
#include <vector>

void EffectsHost::prepareToPlay (double sampleRate, int blockSize, int numChannels)
{
    blockSize = juce::jmax (1, blockSize);
    numChannels = juce::jmax (2, numChannels);
    preparedBlockSize = blockSize;
    preparedChannels = numChannels;
    preparedSampleRate = sampleRate;

    dryBuffer.setSize (numChannels, blockSize, false, true, false);

    forEachSlot ([&] (PluginReferencer& slot) {
        if (auto* effect = slot.getEffect())
        {
            if (auto* instance = effect->getPlugin())
            {
                // JUCE makes an LV2 plug-in anew when it is prepared, with its ports at their
                // defaults, and a value set since its last block has not reached its ports: the
                // parameters are carried across, or a host that prepares after restoring a
                // project would lose them.
                std::vector<float> kept;
                if (! effect->isNativeEffect())
                    for (auto* p : instance->getParameters())
                        kept.push_back (p->getValue());
                instance->prepareToPlay (sampleRate, blockSize);
                const auto& parameters = instance->getParameters();
                for (int i = 0; i < juce::jmin ((int) kept.size(), parameters.size()); ++i)
                    if (parameters.getUnchecked (i)->getValue() != kept[(size_t) i])
                        parameters.getUnchecked (i)->setValue (kept[(size_t) i]);
            }
            effect->prepareBuffers (numChannels, blockSize, sampleRate);
        }
    });

    mixRamp.reset ((int) std::floor (sampleRate * 0.05));
}

void EffectsHost::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // A learner has nothing to learn or follow in a block without MIDI: the chain's own
    // parameters (a player's are all of its own) are only walked when there are events.
    if (! midi.isEmpty())
    {
        for (int i = 0; i < ObjectWithParamArray::getNumParams(); ++i)
            if (auto* p = ObjectWithParamArray::getControlParameter (i))
                p->processMidi (midi, midi, {}, -1.0f);

        forEachSlot ([&] (PluginReferencer& slot) {
            for (int i = 0; i < slot.getNumParams(); ++i)
                if (auto* p = slot.getControlParameter (i))
                    p->processMidi (midi, midi, {}, -1.0f);
        });
    }

    const bool enabled = fxEnable.getValueObject()->value.load() != 0.0f;
    if (! enabled && mixRamp.getCurrentValue() == 0.0f)
        return;

    const int n = buffer.getNumSamples();
    const float g0 = mixRamp.getCurrentValue();
    const float target = enabled ? fxMix.getValue() : 0.0f;
    // At full mix from start to end the dry signal is never heard, so it is not copied.
    if (g0 != 1.0f || target != 1.0f)
        dryBuffer.makeCopyOf (buffer, true);

    forEachSlot ([&] (PluginReferencer& slot) {
        if (auto* effect = slot.getEffect(); effect != nullptr && effect->hasPlugin())
            effect->processSlot (buffer, midi);
    });

    mixRamp.setTargetValue (target);
    mixRamp.skip (n);
    mixWithDry (buffer, dryBuffer, n, g0, mixRamp.getCurrentValue());
}
