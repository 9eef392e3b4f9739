/*
 * Runs one benchmark body once for each registered effect type, so that the idle costs of their
 * editors can be compared. The type code arrives as the benchmark's argument, the plug-in factory
 * turns it into an effect, and the effect gets a play head and is prepared before its editor is
 * made. The editor and the benchmark state then go to the shared window helper, which does the
 * measuring. Teardown starts with the editor and ends with the effect. A further effect needs its
 * header here and its type code in the registration list.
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
#include "effects/time/RingModProcessor.h"
#include "effects/time/StutterProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"
#include "framework/GainProcessor.h"
#include "BenchHelpers.h"

// One internal effect's editor alone in a window on the display, prepared but fed no audio,
// left for 10 s: "load" is the message thread's share of one core, "process_load" the whole
// process's. An editor with nothing to show should cost next to nothing.
static void BM_EffectEditor_IdleWindow (benchmark::State& state)
{
    DisplaySession session;
    std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance ((INTERNAL_PLUGIN_TYPE) state.range (0)));
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return. The other registered types still run.
    if (effect == nullptr)
    {
        state.SkipWithError ("no such effect");
        return;
    }
    RunningHost host;
    effect->isInEffectSlot = true;
    effect->setPlayHead (&host);
    effect->prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (effect->createEditor());
    measureWindowOnDisplay (state, *editor, 1000);
    // The argument shows up in the benchmark's name as a bare number, so the label tells the
    // reader which effect it was.
    state.SetLabel (effect->getName().toStdString());
    // An editor refers to its processor, so it has to go while the effect is still alive and
    // prepared.
    editor = nullptr;
    effect->releaseResources();
}
// A single iteration is enough because the window is watched for seconds within it. Real time is
// reported because an idle window uses hardly any CPU time.
BENCHMARK (BM_EffectEditor_IdleWindow)
    ->ArgName ("type")
    ->Arg (GainProcessor::gainType)
    ->Arg (GaterProcessor::gaterType)
    ->Arg (LimiterProcessor::limiterType)
    ->Arg (MBandCompressorProcessor::multibandType)
    ->Arg (EnvFollowerProcessor::envFollowerType)
    ->Arg (CompressorProcessor::compressorType)
    ->Arg (CurvetteAP::curvetteType)
    ->Arg (AutoFilterProcessor::typeCode)
    ->Arg (DelayProcessor::delayType)
    ->Arg (MultiBandEQProcessor::multiBandType)
    ->Arg (HallmothProcessor::hallmothType)
    ->Arg (ChorusProcessor::typeCode)
    ->Arg (FlangerProcessor::typeCode)
    ->Arg (ReverbProcessor::typeCode)
    ->Arg (RingModProcessor::typeCode)
    ->Arg (TremoloProcessor::typeCode)
    ->Arg (VibratoProcessor::typeCode)
    ->Arg (FFTProcessor::fftType)
    ->Arg (AudioVisualAP::audioVisualType)
    ->Arg (BitCrusherProcessor::typeCode)
    ->Arg (OverdriveProcessor::typeCode)
    ->Arg (ZestroProcessor::typeCode)
    ->Arg (StutterProcessor::typeCode)
    ->Arg (GlitchProcessor::typeCode)
    ->Arg (Vocoder::typeCode)
    ->Arg (GraphicEQProcessor::graphicEQType)
    ->Arg (LumethEQAP::lumethType)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
