// Curvette's construction, parameters, points and hand-overs to the message thread.
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/CurvetteUI.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"

namespace
{
/** A parameter built on 0..1, to be set up by the caller. */
MidiParam& plain (ParamList& list, const char* name)
{
    return *list.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
}

// Both ranges get the same skew, applied from the low end and not outwards from the middle. A skew
// below 1 gives low values more of the travel: with 0.1 over 0..400, a value of 1 sits at 0.0025 ^
// 0.1, about 0.55.
void setSkew (MidiParam& p, float skew)
{
    auto& props = p.getValueObject()->getActiveProps();
    props.fullRange.skew = skew;
    props.currentRange.skew = skew;
    props.fullRange.symmetricSkew = false;
    props.currentRange.symmetricSkew = false;
}

// Takes a value in the parameter's own units and normalises it by the range in force, so the range
// must be set first: 0 dB on a linear -60..12 is 60 / 72, or 0.833.
void setValue (MidiParam& p, float value) { p.updateValue (p.toNormalised (value), true, 0.0); }

/** An on/off switch that a learned control toggles. */
void makeSwitch (MidiParam& p, const char* shortName, juce::Colour colour, float defaultValue)
{
    p.setRange (0.0f, 1.0f);
    ParameterSetup::makeWholeNumbers (p);
    p.triggerMode = 1;
    p.setName (shortName);
    p.getValueObject()->getActiveProps().defaultValue = defaultValue;
    p.getValueObject()->setColor (colour, false);
}

struct DefaultPoint
{
    float in, out;
};
// Listed by rising input level. The gain at a point is out minus in: 0 dB at -60, +20 dB at -40
// and -3 dB at 0, so quiet input is lifted and the loudest lowered.
constexpr DefaultPoint defaultCurve[] = { { -60.0f, -60.0f }, { -40.0f, -20.0f }, { 0.0f, -3.0f } };
}   // namespace

//==============================================================================
CurvetteAP::ControlNode::ControlNode()
{
    for (auto [level, shortName] : { std::pair { &inLevel, "in_dB" }, std::pair { &outLevel, "out_dB" } })
    {
        level->setName (shortName);
        level->setRange (-60.0f, 0.0f);
        level->setUnits ("dB");
        level->updateValue (1.0f, false, 0.0);
    }
}

float CurvetteAP::ControlNode::inDb() const noexcept { return ParameterSetup::valueOf (inLevel); }
float CurvetteAP::ControlNode::outDb() const noexcept { return ParameterSetup::valueOf (outLevel); }
// Limited before normalising, so 5 dB is stored as 0 dB; -40 dB becomes 20 / 60, or 0.333. The
// limits repeat the range set in the constructor and match the graph's displayFloorDb, so they
// must change together.
void CurvetteAP::ControlNode::setInDb (float dB) { inLevel.updateValue (inLevel.toNormalised (juce::jlimit (-60.0f, 0.0f, dB)), true, 0.0); }
void CurvetteAP::ControlNode::setOutDb (float dB) { outLevel.updateValue (outLevel.toNormalised (juce::jlimit (-60.0f, 0.0f, dB)), true, 0.0); }

// Orders by input level alone. Points at the same input compare equal, and their order among
// themselves is then left to the sort.
int CurvetteAP::ControlPtSorter::compareElements (const ControlNode* a, const ControlNode* b) noexcept
{
    const float x = a->inDb(), y = b->inDb();
    return x < y ? -1 : (y < x ? 1 : 0);
}

//==============================================================================
CurvetteAP::CurvetteAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = curvetteType;
    enabledParam.updateValue (1.0f, false, 0.0);
    makeParameters();

    // The banks must be filled before refreshTable runs below, since the tables are worked out
    // from their points.
    for (int b = 0; b < 2; ++b)
        fillBank (b);

    rmsInQueue = new LockFreeQueue();
    rmsOutQueue = new LockFreeQueue();
    gainQueue = new LockFreeQueue();
    envelopeQueue = new LockFreeQueue();
    outEnvelopeQueue = new LockFreeQueue();

    // Tables of zeros would ask for 0 dBFS at every input: the drawn curves are heard from the start.
    for (int b = 0; b < 2; ++b)
        refreshTable (b);

    initParams();
}

// Background work is stopped in the destructor's body, while the members it may use still exist.
CurvetteAP::~CurvetteAP() { stopBackgroundWork(); }

void CurvetteAP::makeParameters()
{
    params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : juce::String ("invalid"), enabledParam));
    params.add (new MidiParam (mixParam.id.isNotEmpty() ? mixParam.id : juce::String ("invalid"), mixParam));
    mixParam.updateValue (1.0f, true, 0.0);

    auto& pre = plain (params, "PreGain");
    pre.setRange (-60.0f, 12.0f);
    pre.getValueObject()->getActiveProps().defaultValue = 0.5f;
    pre.setUnits ("dB");
    setValue (pre, 0.0f);

    // The pair starts at the two ends of the range, leaving the whole 20..20000 Hz between them.
    // The defaults are normalised, 0 and 1, while the values are in Hz.
    for (auto [name, value, defaultValue] : { std::tuple { "Lo Crossover", 20.0f, 0.0f }, std::tuple { "Hi Crossover", 20000.0f, 1.0f } })
    {
        auto& p = *params.add (new MidiParam (name, AudioSpectrumMel));
        ParameterSetup::setBothRanges (p, 20.0f, 20000.0f);
        p.setUnits ("Hz");
        p.updateValue (p.toNormalised (value), true, 0.0);
        p.getValueObject()->getActiveProps().defaultValue = defaultValue;
    }

    auto& morph = plain (params, "Morph");
    morph.setUnits ("%");
    morph.setRange (0.0f, 100.0f);
    setValue (morph, 0.0f);

    auto& drive = plain (params, "Drive");
    drive.setRange (-48.0f, 48.0f);
    drive.getValueObject()->getActiveProps().defaultValue = 0.5f;
    drive.setUnits ("dB");
    setValue (drive, 0.0f);

    auto& attack = plain (params, "Attack");
    attack.setUnits ("ms");
    attack.setRange (0.0f, 400.0f);
    setValue (attack, 1.0f);
    setSkew (attack, 0.1f);

    auto& release = plain (params, "Release");
    release.setUnits ("ms");
    ParameterSetup::setBothRanges (release, 0.0f, 5000.0f);
    setValue (release, 10.0f);
    setSkew (release, ParameterSetup::skewForCentre (0.0f, 5000.0f, 50.0f));
    ParameterSetup::setDefaultFromValue (release, 50.0f);

    auto& smooth = plain (params, "Smooth");
    smooth.setUnits ("ms");
    smooth.setRange (0.0f, 10.0f);
    setValue (smooth, 1.0f);
    setSkew (smooth, ParameterSetup::skewForCentre (0.0f, 10.0f, 1.0f));

    auto& post = plain (params, "PostGain");
    post.setName ("Post");
    post.setUnits ("dB");
    post.setRange (-80.0f, 24.0f);
    setSkew (post, ParameterSetup::skewForCentre (-80.0f, 24.0f, 0.0f));
    setValue (post, 0.0f);
    ParameterSetup::setDefaultFromValue (post, 0.0f);

    makeSwitch (plain (params, "AutoMakeup"), "Auto", juce::Colours::purple, 0.0f);
    makeSwitch (plain (params, "AutoRelease"), "Auto", juce::Colours::purple, 0.0f);
    makeSwitch (plain (params, "Use Peak"), "Peak", juce::Colours::whitesmoke, 1.0f);
}

// Appends the default points without clearing the bank, so a second call would double them. The
// storage reserved is a starting size and not a limit on the number of points.
void CurvetteAP::fillBank (int b)
{
    auto& bank = controlNodes[(size_t) b];
    const juce::ScopedLock sl (bank.lock);
    bank.nodes.ensureStorageAllocated (10);
    for (auto p : defaultCurve)
    {
        auto* node = bank.nodes.add (new ControlNode());
        node->setInDb (p.in);
        node->setOutDb (p.out);
    }
}

const juce::String CurvetteAP::getName() const { return "Curvette"; }

void CurvetteAP::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Hosts hand a play head per block and then null; a kept pointer would dangle once the
    // host's play head is gone, so null is taken too. The transport is read from the shared
    // play head, not from this one.
    keepPlayHead (newPlayHead, { &fft });
}

void CurvetteAP::parameterValueChanged (int index, float newValue)
{
    // Until a sample rate is known, crossovers are not held apart and no change is announced.
    if (sharedData->currentSampleRate.load() <= 0.0)
        return;

    // Each crossover keeps 0.01 of the travel from the other; the comparison includes equality.
    if (index == loCrossoverIndex)
    {
        const double hi = param (hiCrossoverIndex).getValue();
        // Only the crossover that moved is corrected; the other stays put. With the high one at
        // 0.5, moving the low one to 0.495 or 0.6 puts it at 0.49. These are normalised positions,
        // not Hz.
        if ((double) newValue >= hi - 0.01)
            param (loCrossoverIndex).setValue ((float) (hi - 0.01));
    }
    else if (index == hiCrossoverIndex)
    {
        const double lo = param (loCrossoverIndex).getValue();
        if (lo + 0.01 >= (double) newValue)
            param (hiCrossoverIndex).setValue ((float) (lo + 0.01));
    }
    // A parameter callback may arrive on the audio thread, so the change message is left to
    // handleDeferredWork. It ends in CurveGraph::changeListenerCallback, which refreshes the
    // curve.
    messageThreadWork.requestDeferredWork();
}

void CurvetteAP::MessageThreadWork::handleDeferredWork() { owner.sendChangeMessage(); }

juce::Component* CurvetteAP::createNativeUI() { return new CurvetteUI (this); }

// The choice is held twice, as a preset property and as a separate flag; going through here keeps
// the two in step.
void CurvetteAP::selectBankB (bool bankB)
{
    setPresetProperty ("bankB", bankB);
    bankBSelected.store (bankB);
}

// Property and parameter state must change together: the graph draws the other bank's outline by
// the property, but the blended curve only when the Morph parameter is enabled.
void CurvetteAP::setMorphEnabled (bool enabled)
{
    setPresetProperty ("morphEnabled", enabled);
    param (morphIndex).setEnabled (enabled);
}

bool CurvetteAP::isMorphEnabled() { return (bool) getPresetProperty ("morphEnabled", false); }

float CurvetteAP::timeInMs (const MidiParam& p, const juce::AudioPlayHead::PositionInfo& transport) noexcept
{
    const auto* vo = p.getValueObject();
    const float value = vo->value.load();
    if (vo->qType.load() != (int) beatQuantized)
        return value;
    // A value in measures lasts its share of the bar at the current tempo.
    const auto bpm = transport.getBpm().orFallback (120.0);
    // A tempo that is missing, zero, negative or not finite counts as 120, which also keeps the
    // division below valid.
    const double tempo = bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;
    const auto signature = transport.getTimeSignature();
    const int beats = signature.hasValue() && signature->numerator > 0 ? signature->numerator : 4;
    // With a value of 0.25, 4 beats to the bar and 120 bpm, this is 0.25 * 4 * 60000 / 120, or 500
    // ms. Without a usable time signature the bar has 4 beats.
    return (float) ((double) value * beats * 60000.0 / tempo);
}

// Gives a step in samples, two seconds' worth divided by the limited rate and rounded down: at
// 48000 Hz a rate of 100, if within the limits, gives 960. The result is at least 1, so a loop
// advancing by it still moves when the sample rate is zero.
int CurvetteAP::historyStepFor (double sampleRate, float rate) noexcept
{
    const float r = juce::jlimit (minHistoryRate, maxHistoryRate, rate);
    return juce::jmax (1, (int) (2.0 * sampleRate / (double) r));
}
