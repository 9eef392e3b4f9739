#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"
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
        case ChorusProcessor::typeCode: created = new ChorusProcessor(); break;
        case FlangerProcessor::typeCode: created = new FlangerProcessor(); break;
        case ReverbProcessor::typeCode: created = new ReverbProcessor(); break;
        case RingModProcessor::typeCode: created = new RingModProcessor(); break;
        case TremoloProcessor::typeCode: created = new TremoloProcessor(); break;
        case VibratoProcessor::typeCode: created = new VibratoProcessor(); break;
        default: return nullptr;
    }

    created->initParams();
    return created;
}
