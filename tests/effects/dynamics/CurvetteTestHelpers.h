#pragma once

#include "effects/dynamics/CurvetteAP.h"
#include "effects/time/EffectRig.h"
#include "parameters/ParameterSetup.h"

#include <memory>

namespace curvette_testing
{
using C = CurvetteAP;

inline std::unique_ptr<C> fromFactory()
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (C::curvetteType));
    return std::unique_ptr<C> (dynamic_cast<C*> (made.release()));
}

/** The factory's Curvette on its own under a scripted transport, driven through its full block
    path at a rate and block size. */
struct CurvetteRig : effect_testing::EffectRig<C>
{
    explicit CurvetteRig (double sampleRate = 44100.0, int blockSize = 256) : EffectRig (sampleRate, blockSize)
    {
        effect = fromFactory();
        effect->setPlayHead (&host);
        effect->prepareToPlay (sampleRate, blockSize);
    }

    C& fx() { return *effect; }
    void set (C::ParamIndex index, float value) { effect_testing::setValue (effect->param (index), value); }
    float value (C::ParamIndex index) { return ParameterSetup::valueOf (effect->param (index)); }
};

inline float dB (float x) { return 20.0f * std::log10 (x); }

/** A sine of a level in dBFS on both channels. */
inline effect_testing::EffectRig<C>::Signal tone (float hz, float dBFS, double rate)
{
    const float a = std::pow (10.0f, dBFS / 20.0f);
    return [=] (int, juce::int64 i) { return a * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate); };
}

/** Sets every point of a bank, in order, to the given (in, out) levels. */
inline void setBank (C& fx, int bank, std::initializer_list<std::pair<float, float>> points)
{
    auto& b = fx.controlNodes[(size_t) bank];
    const juce::ScopedLock sl (b.lock);
    b.nodes.clear();
    for (auto [in, out] : points)
    {
        auto* n = b.nodes.add (new C::ControlNode());
        n->setInDb (in);
        n->setOutDb (out);
    }
    fx.refreshTable (bank);
}
}   // namespace curvette_testing
