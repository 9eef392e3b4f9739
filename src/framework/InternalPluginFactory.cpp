#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/FFTProcessor.h"
#include "framework/GainProcessor.h"
#include "framework/InternalPlugin.h"

InternalPlugin* InternalPlugin::CreatePluginInstance (INTERNAL_PLUGIN_TYPE type)
{
    // Types whose effect does not exist yet give null, like unknown types: a slot
    // asking for one keeps what it holds rather than pass audio under a false name.
    InternalPlugin* created = nullptr;
    switch (type)
    {
        case GainProcessor::gainType: created = new GainProcessor(); break;
        case GaterProcessor::gaterType: created = new GaterProcessor(); break;
        case EnvFollowerProcessor::envFollowerType: created = new EnvFollowerProcessor(); break;
        case FFTProcessor::fftType: created = new FFTProcessor(); break;
        case AudioVisualAP::audioVisualType: created = new AudioVisualAP(); break;
        default: return nullptr;
    }

    created->initParams();
    return created;
}
