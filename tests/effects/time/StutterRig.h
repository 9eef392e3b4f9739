#pragma once

#include "EffectRig.h"
#include "framework/MySharedData.h"

namespace effect_testing
{
/** An effect rig whose host transport is also the shared transport, as the product's block
    makes it before its effects run; bar-synced effects read only the shared one. */
template <typename Effect>
struct SharedTransportRig
{
    using Signal = typename EffectRig<Effect>::Signal;
    static float silence (int, juce::int64) { return 0.0f; }

    explicit SharedTransportRig (double rate = 48000.0, int blockSize = 256, int channels = 2)
    {
        shareTransport (host);
        rig = std::make_unique<EffectRig<Effect>> (rate, blockSize, channels);
        rig->host = host;
    }

    /** Copies a host's position into the shared transport. */
    void shareTransport (const testing_helpers::FakePlayHead& from)
    {
        if (auto position = from.getPosition())
            shared->playHead.setPositionInfo (*position);
    }

    juce::AudioBuffer<float>& run (const Signal& input, int n = -1)
    {
        shareTransport (rig->host);
        return rig->run (input, n);
    }

    Effect& effect() { return *rig->effect; }

    testing_helpers::FakePlayHead host;
    juce::SharedResourcePointer<MySharedData> shared;
    std::unique_ptr<EffectRig<Effect>> rig;
};
}   // namespace effect_testing
