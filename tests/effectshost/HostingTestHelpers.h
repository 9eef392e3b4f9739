#pragma once

#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/MySharedData.h"
#include "../TestHelpers.h"

#include <gtest/gtest.h>

namespace hosting_testing
{
/** The project's own test VST3: a gain stage with twelve parameters; its twin has no editor. */
inline juce::File fixtureBundle (bool withEditor = true)
{
    return juce::File (VARNOCK_FIXTURE_VST3_DIR).getChildFile (withEditor ? "VarnockFixture.vst3" : "VarnockFixtureNoEditor.vst3");
}

/** Scans one plug-in with the shared format of that name and puts it in the known list;
    an empty description when the format finds nothing. */
inline juce::PluginDescription know (const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    juce::SharedResourcePointer<MySharedData> shared;
    for (auto* format : shared->pluginFormats().getFormats())
        if (format->getName() == formatName)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, fileOrIdentifier);
            if (! found.isEmpty())
            {
                shared->knownPluginList.addType (*found[0]);
                return *found[0];
            }
        }
    ADD_FAILURE() << "cannot find " << fileOrIdentifier;
    return {};
}

inline juce::PluginDescription fixture (bool withEditor = true) { return know ("VST3", fixtureBundle (withEditor).getFullPathName()); }
inline juce::PluginDescription zamComp() { return know ("LV2", "urn:zamaudio:ZamComp"); }
inline juce::PluginDescription zamCompX2() { return know ("LV2", "urn:zamaudio:ZamCompX2"); }

/** Asks a slot for a plug-in and waits until the message thread has swapped it in. */
inline juce::AudioPluginInstance* loadInto (EffectsHost& chain, int slot, const juce::PluginDescription& description)
{
    auto ref = chain.getPluginRef (slot);
    ref->loadPlugin (description, false);
    const auto id = description.createIdentifierString();
    testing_helpers::runMessageLoopUntil ([&] { return ref->getEffect()->pluginIdentifier == id && ref->getEffect()->hasPlugin(); },
                                          10000 * testing_helpers::slowdown);
    return chain.getPlugin (slot);
}

/** A loud two-tone test signal, different on each side. */
inline float tone (int channel, juce::int64 i)
{
    return 0.7f * std::sin ((float) i * (channel == 0 ? 0.031f : 0.047f));
}

/** Fills a block of the test signal from sample `start`. */
inline void fill (juce::AudioBuffer<float>& buffer, juce::int64 start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, tone (c, start + i));
}
}   // namespace hosting_testing
