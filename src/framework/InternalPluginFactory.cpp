/*
 * Turns a type code into a new, parameter-ready processor of the matching effect class. One switch
 * picks the concrete class, and the object is then handled only through its InternalPlugin base,
 * so callers need none of the effect headers included here. Construction comes first, parameter
 * setup second, and the pointer is handed out last. Preparing for playback is not part of this:
 * prepareToPlay sizes the buffers in a separate step.
 */
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/ZestroProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/eq/Vocoder.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/GlitchProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/StutterProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"
#include "framework/GainProcessor.h"
#include "framework/InternalPlugin.h"

// Each successful call allocates a separate object and keeps no pointer to it, so its lifetime is
// in the caller's hands and null must be checked for. Because it allocates, it does not belong on
// the audio thread.
InternalPlugin* InternalPlugin::CreatePluginInstance (INTERNAL_PLUGIN_TYPE type)
{
    // Types whose effect does not exist yet give null, like unknown types: a slot
    // asking for one keeps what it holds rather than pass audio under a false name.
    InternalPlugin* created = nullptr;
    switch (type)
    {
        // Each label is a constant owned by the effect's class, so a code is defined in one place;
        // two classes with the same code would not compile. For gainType, a GainProcessor is
        // built, the break leads to initParams, and the base pointer is returned.
        case GainProcessor::gainType: created = new GainProcessor(); break;
        case GaterProcessor::gaterType: created = new GaterProcessor(); break;
        case LimiterProcessor::limiterType: created = new LimiterProcessor(); break;
        case MBandCompressorProcessor::multibandType: created = new MBandCompressorProcessor(); break;
        case EnvFollowerProcessor::envFollowerType: created = new EnvFollowerProcessor(); break;
        case CompressorProcessor::compressorType: created = new CompressorProcessor(); break;
        case CurvetteAP::curvetteType: created = new CurvetteAP(); break;
        case AutoFilterProcessor::typeCode: created = new AutoFilterProcessor(); break;
        case DelayProcessor::delayType: created = new DelayProcessor(); break;
        case MultiBandEQProcessor::multiBandType: created = new MultiBandEQProcessor(); break;
        case HallmothProcessor::hallmothType: created = new HallmothProcessor(); break;
        case ChorusProcessor::typeCode: created = new ChorusProcessor(); break;
        case FlangerProcessor::typeCode: created = new FlangerProcessor(); break;
        case ReverbProcessor::typeCode: created = new ReverbProcessor(); break;
        case RingModProcessor::typeCode: created = new RingModProcessor(); break;
        case TremoloProcessor::typeCode: created = new TremoloProcessor(); break;
        case VibratoProcessor::typeCode: created = new VibratoProcessor(); break;
        case FFTProcessor::fftType: created = new FFTProcessor(); break;
        case AudioVisualAP::audioVisualType: created = new AudioVisualAP(); break;
        case BitCrusherProcessor::typeCode: created = new BitCrusherProcessor(); break;
        case OverdriveProcessor::typeCode: created = new OverdriveProcessor(); break;
        case ZestroProcessor::typeCode: created = new ZestroProcessor(); break;
        case StutterProcessor::typeCode: created = new StutterProcessor(); break;
        case GlitchProcessor::typeCode: created = new GlitchProcessor(); break;
        case Vocoder::typeCode: created = new Vocoder(); break;
        case GraphicEQProcessor::graphicEQType: created = new GraphicEQProcessor(); break;
        case LumethEQAP::lumethType: created = new LumethEQAP(); break;
        // Returns at once instead of breaking, since initParams below would otherwise be called
        // through a null pointer. A new effect without its own case ends up here at run time.
        default: return nullptr;
    }

    // Runs after the constructor has finished, so the complete derived object exists by then, and
    // before any caller can see it.
    created->initParams();
    return created;
}
