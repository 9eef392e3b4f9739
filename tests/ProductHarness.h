#pragma once

#include "TestHelpers.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "engine/PluginProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "framework/NativePluginList.h"
#include <functional>
#include <thread>

namespace testing_helpers
{
/** The whole product, built as a host builds it (createPluginFilter), prepared at a
    sample rate and block size, driven block by block under a fake transport. */
class ProductHarness
{
public:
    using Signal = std::function<float (int channel, juce::int64 sample)>;

    static float silence (int, juce::int64) { return 0.0f; }

    ProductHarness (double sampleRate = 48000.0, int blockSize = 256, int numChannels = 2)
        : rate (sampleRate),
          product (dynamic_cast<InternalPlugin*> (createPluginFilter())),
          buffer (numChannels, blockSize)
    {
        product->setPlayHead (&host);
        product->prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (4096);
        // The product reads its settings file in the background first.
        runMessageLoopUntil ([this] { return ! product->isLoading(); }, 5000);
        openThru (*product);
    }

    /** The live input at unity through the looper's thru strip, which starts far quieter,
        so that a test hears what goes in as it is. */
    static void openThru (InternalPlugin& product)
    {
        if (auto* looper = dynamic_cast<VarnockProcessor*> (&product))
            looper->thruNode.volume.updateValue (looper->thruNode.volume.toNormalised (0.0f), false, 0.0);
    }

    InternalPlugin& get() { return *product; }
    EffectsHost& chain() { return *product->getEffectsHost(); }

    /** Fills the buffer from the signal, processes one block and returns the output. */
    juce::AudioBuffer<float>& processBlock (const Signal& input = silence) { return process (buffer, input); }

    /** Processes a block of the first n samples of the buffer (n at most its size), as a host
        whose block size changes from call to call does, and returns the output. */
    juce::AudioBuffer<float>& processSamples (int n, const Signal& input = silence)
    {
        view.setDataToReferTo (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), juce::jmin (n, buffer.getNumSamples()));
        return process (view, input);
    }

    /** Fills the buffer's first `numSamples` samples from the signal and processes a block of
        that size, as a host whose block size changes from call to call; up to the size the
        harness was made with, the buffer is not reallocated. */
    juce::AudioBuffer<float>& processBlockOfSize (int numSamples, const Signal& input = silence)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        return processBlock (input);
    }

    /** Runs fn on a thread of its own, standing in for the host's audio thread, while this
        (message) thread keeps dispatching messages; returns once fn has returned. */
    static void onAudioThread (const std::function<void()>& fn)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&] {
            fn();
            done = true;
        });
        runMessageLoopUntil ([&] { return done.load(); }, 60000);
        audio.join();
    }

    /** Processes n blocks. */
    void processBlocks (int n, const Signal& input = silence)
    {
        for (int i = 0; i < n; ++i)
            processBlock (input);
    }

    /** Processes whole blocks until at least `bars` bars have passed at the host's tempo. */
    void runBars (double bars, const Signal& input = silence)
    {
        const double samplesPerBar = rate * 60.0 / host.bpm * host.numerator * 4.0 / host.denominator;
        const auto end = samplesProcessed + (juce::int64) std::ceil (bars * samplesPerBar);
        while (samplesProcessed < end)
            processBlock (input);
    }

    /** Sets a parameter to a normalised value as a control or host would. */
    static void press (MidiParam& parameter, float normalised) { parameter.updateValue (normalised, true, 0.0); }

    /** Sets the product's registered parameter with that id or name; false when there is none. */
    bool pressParameter (const juce::String& idOrName, float normalised)
    {
        for (auto* p : product->getParameters())
            if (auto* mp = dynamic_cast<MidiParam*> (p); mp != nullptr && (mp->id == idOrName || mp->getName (100) == idOrName))
            {
                press (*mp, normalised);
                return true;
            }
        return false;
    }

    /** Loads the internal effect of that type into a master-chain slot and waits for it. */
    InternalPlugin* loadEffect (int type, int slot) { return loadEffect (type, slot, chain()); }

    /** Loads the internal effect of that type into a slot of any chain and waits for it. */
    InternalPlugin* loadEffect (int type, int slot, EffectsHost& target)
    {
        juce::PluginDescription description;
        for (const auto& d : product->sharedData->knownPluginList.getTypes())
            if (d.uniqueId == type && d.category == "Native")
                description = d;
        // Effects the factory makes without offering them in the list are asked for by type.
        if (auto unlisted = describeUnlistedNative (type); description.uniqueId != type && unlisted != nullptr)
            description = *unlisted;
        if (description.uniqueId != type)
            return nullptr;

        while (target.getNumSlots() <= slot)
            target.addEffect();
        auto ref = target.getPluginRef (slot);
        ref->loadPlugin (description, false);
        runMessageLoopUntil ([&] { return target.getPlugin (slot) != nullptr; }, 5000);
        return dynamic_cast<InternalPlugin*> (target.getPlugin (slot));
    }

    double rate;
    FakePlayHead host;
    /** The play head the product is given each block: the fake transport, another kind of
        host's, or none at all. */
    juce::AudioPlayHead* hostPlayHead = &host;
    std::unique_ptr<InternalPlugin> product;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 samplesProcessed = 0;

private:
    juce::AudioBuffer<float>& process (juce::AudioBuffer<float>& block, const Signal& input)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, input (c, samplesProcessed + i));
        product->setPlayHead (hostPlayHead);
        product->processBlock (block, midi);
        samplesProcessed += block.getNumSamples();
        host.advance (block.getNumSamples(), rate);
        midi.clear();
        return block;
    }

    juce::AudioBuffer<float> view;
};
}   // namespace testing_helpers
