// The compressor's construction, parameters, scene and hand-overs to the message thread.
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/CompressorUI.h"
#include "parameters/ParameterSetup.h"

namespace
{
/** A parameter built on 0..1, to be set up by the caller. */
MidiParam* plain (ParamList& list, const char* name)
{
    return list.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
}

/** An on/off switch that a learned control toggles. */
void makeSwitch (MidiParam& p, float defaultValue)
{
    p.setRange (0.0f, 1.0f);
    p.getValueObject()->integersOnly = true;
    p.triggerMode = 1;
    p.getValueObject()->getActiveProps().defaultValue = defaultValue;
}

/** Default in user units, kept as the linear position in the range whatever its skew. */
void setDefault (MidiParam& p, float value)
{
    auto& props = p.getValueObject()->getActiveProps();
    const auto& r = props.fullRange;
    props.defaultValue = (value - r.start) / (r.end - r.start);
}

void setValue (MidiParam& p, float value) { p.updateValue (p.toNormalised (value), false, 0.0); }

void setSkew (MidiParam& p, float skew)
{
    auto& props = p.getValueObject()->getActiveProps();
    props.fullRange.skew = skew;
    props.currentRange.skew = skew;
    props.fullRange.symmetricSkew = false;
}

/** A straight arrow down the middle of a 20 x 20 box; with a side signal joining it when on. */
juce::Path sidechainIcon (bool on)
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (20.0f, 20.0f);
    p.addArrow ({ 10.0f, 0.0f, 10.0f, 20.0f }, 1.0f, 5.0f, 4.0f);
    if (on)
    {
        p.addLineSegment ({ 22.0f, 0.0f, 22.0f, 6.0f }, 1.0f);
        p.addArrow ({ 22.0f, 6.0f, 14.0f, 10.0f }, 1.0f, 5.0f, 4.0f);
    }
    return p;
}
}   // namespace

CompressorProcessor::CompressorProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    pluginType = compressorType;
    // "Mix" blends the dry copy, which the audio path replaces by the delayed input.
    usesBaseMix = true;
    makeParameters();

    // The embedded equaliser is part of this effect's state; it never loads a preset of its own.
    detectorEQ.loadDefaultPreset = false;
    detectorEQ.limitsOutput = false;

    meterInQueue = new LockFreeQueue();
    meterOutQueue = new LockFreeQueue();
    gainHistoryQueue = new LockFreeQueue();
    curveInQueue = new LockFreeQueue();
    curveOutQueue = new LockFreeQueue();

    setValue (param (thresholdIndex), -15.0f);
    initParams();
}

CompressorProcessor::~CompressorProcessor() { stopBackgroundWork(); }

void CompressorProcessor::makeParameters()
{
    params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : juce::String ("invalid"), enabledParam));
    params.add (new MidiParam (mixParam.id.isNotEmpty() ? mixParam.id : juce::String ("invalid"), mixParam));
    mixParam.updateValue (1.0f, true, 0.0);

    auto& pre = *plain (params, "PreGain");
    pre.setName ("Pre");
    pre.setRange (0.0f, 20.0f);
    pre.setUnits ("dB");

    auto& threshold = *plain (params, "Threshold");
    threshold.setRange (-60.0f, 0.0f);
    setDefault (threshold, -12.0f);
    threshold.setUnits ("dB");

    auto& ratio = *plain (params, "Ratio");
    ratio.setRange (0.1f, 1.0f);
    setValue (ratio, 0.5f);

    // Values are set after the skews, so the host sees the positions the audio uses.
    auto& attack = *plain (params, "Attack");
    attack.setUnits ("ms");
    attack.setRange (0.01f, 400.0f);
    setSkew (attack, 0.1f);
    setValue (attack, 1.0f);

    auto& release = *plain (params, "Release");
    release.setUnits ("ms");
    release.setRange (0.1f, 5000.0f);
    setSkew (release, ParameterSetup::skewForCentre (0.1f, 5000.0f, 50.0f));
    setValue (release, 50.0f);
    setDefault (release, 50.0f);

    auto& knee = *plain (params, "Knee");
    knee.updateValue (0.5f, false, 0.0);
    knee.getValueObject()->getActiveProps().defaultValue = 0.5f;

    auto& lookahead = *plain (params, "Lookahead");
    lookahead.setUnits ("ms");
    lookahead.setRange (0.0f, maxLookaheadMs);
    setValue (lookahead, 0.0f);

    auto& post = *plain (params, "PostGain");
    post.setName ("Post");
    post.setUnits ("dB");
    post.setRange (-80.0f, 24.0f);
    setSkew (post, ParameterSetup::skewForCentre (-80.0f, 24.0f, 0.0f));
    setValue (post, 0.0f);
    setDefault (post, 0.0f);

    auto& makeup = *plain (params, "AutoMakeup");
    makeSwitch (makeup, 0.0f);
    makeup.setName ("Auto");
    makeup.getValueObject()->setColor (juce::Colours::purple, false);

    auto& sidechain = *plain (params, "Sidechain");
    makeSwitch (sidechain, 0.0f);
    sidechain.getValueObject()->icon = sidechainIcon (false);
    sidechain.getValueObject()->onIcon = sidechainIcon (true);

    auto& midSide = *plain (params, "Mid Side Mode");
    midSide.setRange (0.0f, 4.0f);
    ParameterSetup::makeWholeNumbers (midSide);
    setDefault (midSide, 0.0f);

    auto& link = *plain (params, "Stereo Link");
    link.setRange (0.0f, 100.0f);
    link.setUnits ("%");
    setDefault (link, 0.0f);

    auto& autoRelease = *plain (params, "AutoRelease");
    makeSwitch (autoRelease, 0.0f);
    autoRelease.setName ("Auto");
    autoRelease.getValueObject()->setColor (juce::Colours::purple, false);

    auto& peak = *plain (params, "Use Peak");
    makeSwitch (peak, 1.0f);
    peak.setName ("Peak");
    peak.getValueObject()->setColor (juce::Colours::whitesmoke, false);

    // Kept for stored states; the audio path does not read them.
    for (auto* name : { "Soft Clip", "Saturation", "TanH Saturation" })
    {
        auto& p = *plain (params, name);
        p.setRange (0.0f, 100.0f);
        p.setUnits ("%");
        setDefault (p, 0.0f);
        if (juce::String (name) == "Soft Clip")
            p.getValueObject()->setColor (juce::Colours::yellow, false);
        p.setEnabled (false);
    }

    params.add (new MidiParam ("Enable EQ", detectorEQ.enabledParam))->setName ("Enable EQ");
}

const juce::String CompressorProcessor::getName() const { return "Compressor"; }
bool CompressorProcessor::hasEditor() const { return true; }

void CompressorProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Hosts hand a play head over per block and then null: both are passed on as they come.
    InternalPlugin::setPlayHead (newPlayHead);
    detectorEQ.setPlayHead (newPlayHead);
}

int CompressorProcessor::latencyFor (float lookaheadMs, double sampleRate) noexcept
{
    return (int) (float) ((double) lookaheadMs * sampleRate / 1000.0);
}

void CompressorProcessor::parameterValueChanged (int, float)
{
    messageThreadWork.requestDeferredWork();
}

void CompressorProcessor::MessageThreadWork::handleDeferredWork()
{
    const double rate = owner.getSampleRate();
    if (rate > 0.0)
        owner.reportLatency (latencyFor (ParameterSetup::valueOf (owner.param (lookaheadIndex)), rate));
    owner.sendChangeMessage();
}

juce::Component* CompressorProcessor::createNativeUI() { return new CompressorUI (this); }

void CompressorProcessor::saveScene (juce::ValueTree scene)
{
    scene.setProperty ("compressorMode", compressorMode.load(), nullptr);
    scene.setProperty ("midCompBy", midCompBy.load(), nullptr);
    scene.setProperty ("sideCompBy", sideCompBy.load(), nullptr);
    scene.setProperty ("useMidSideMode", useMidSideMode.load(), nullptr);
    detectorEQ.saveScene (scene);
}

void CompressorProcessor::loadScene (juce::ValueTree scene)
{
    // Values from files are limited before the audio thread sees them.
    compressorMode = juce::jlimit (0, 3, (int) scene.getProperty ("compressorMode", 0));
    midCompBy = juce::jlimit (0, 2, (int) scene.getProperty ("midCompBy", 0));
    sideCompBy = juce::jlimit (0, 2, (int) scene.getProperty ("sideCompBy", 0));
    useMidSideMode = (bool) scene.getProperty ("useMidSideMode", false);
    detectorEQ.loadScene (scene);
}
