/*
 * Builds, prepares, saves and restores a delay whose lines each have a mono buffer of ten seconds,
 * a band-pass filter and an LFO on that filter's frequency. The constructor adds the common
 * parameters and then one group per line, and scene loading relies on that order when it fetches
 * parameters by index. Preparing sizes the buffers from the sample rate and passes rate and block
 * size on to the filters. Loading a scene restores the filters first, then adapts older level
 * settings, and sets the LFO depths near the end.
 */
#include "effects/time/DelayProcessor.h"
#include "effects/time/DelayUI.h"
#include "framework/KnobGlide.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

namespace
{
/** A level in dB from -80 to 0 whose knob moves as the cube root (skew factor 3). */
void configureLevel (MidiParam& p, float defaultNormalised)
{
    // With a skew of 3, a normalised 0.7 stands at the cube root of 0.7, about 0.89 of the way up,
    // which is roughly -9 dB.
    ParameterSetup::configure (p, p.id, "dB", -80.0f, 0.0f, 3.0f, defaultNormalised);
    p.setParamValue (0.0f);
}

/** A length in measures: unquantised start..unqEnd, beat-quantised 1/64..beatEnd. */
void configureMeasures (MidiParam& p, float unqStart, float unqEnd, float beatEnd, float beatCentre, BeatQuantizations::Beat beat)
{
    p.setRange (unqStart, unqEnd);
    juce::NormalisableRange<float> bars (1.0f / 64.0f, beatEnd);
    // A centre of 0 means none and leaves the range linear. Between 1/64 and 4, a centre of 0.25
    // lies only about 6% of the way up, hence the skew.
    if (beatCentre > 0.0f)
        bars.skew = ParameterSetup::skewForCentre (bars.start, bars.end, beatCentre);
    p.setQProps (beatQuantized, bars, 0);
    p.getValueObject()->setBeatQuant (beat);
}
}   // namespace

DelayProcessor::DelayLine::DelayLine()
{
    delayBuffer.clear();
    scratchBuffer.clear();
}

DelayProcessor::DelayProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = delayType;
    enabledParam.updateValue (1.0f, false, 0.0);
    mixParam.updateValue (1.0f, false, 0.0);
    lastBlockTimeMs = juce::Time::currentTimeMillis();

    // The order of these adds matters: loadScene fetches Wet and Dry as parameters 1 and 2.
    params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : "invalid", enabledParam));
    configureLevel (*params.add (new MidiParam ("Wet", juce::NormalisableRange<float> (0.0f, 1.0f))), 0.7f);
    configureLevel (*params.add (new MidiParam ("Dry", juce::NormalisableRange<float> (0.0f, 1.0f))), 1.0f);
    previousDryGain = 0.0f;

    for (int line = 0; line < numLines; ++line)
        makeLine (line);

    getMidiParam (lineParam (0, sweepK))->setParamValue (3000.0f);
    getMidiParam (lineParam (0, timeK))->setParamValue (0.5f);
    getMidiParam (lineParam (1, sweepK))->setParamValue (18000.0f);
    getMidiParam (lineParam (1, resK))->updateValue (0.2f, false, 0.0);
    getMidiParam (lineParam (1, timeK))->setParamValue (0.25f);

    initParams();
}

void DelayProcessor::makeLine (int line)
{
    // The line has to exist first, since the sweep, resonance and filter gain below are built on
    // its filter's parameters. The order of the adds is part of the contract too, because
    // lineParam finds a parameter by line and kind.
    auto* l = lines.add (new DelayLine());
    const auto n = juce::String (line + 1);

    auto* gain = params.add (new MidiParam ("Gain " + n, juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*gain, "Mix " + n, "dB", -80.0f, 0.0f, ParameterSetup::skewForCentre (-80.0f, 0.0f, -12.0f), 0.925f);
    gain->setParamValue (-10.0f);

    auto* feedback = params.add (new MidiParam ("Feedback " + n, juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*feedback, "Feedback " + n, "%", 0.0f, 97.0f, 1.0f, 0.0f);
    feedback->setParamValue (0.5f);

    auto* time = params.add (new MidiParam ("Time " + n, juce::NormalisableRange<float> (0.0f, 1.0f)));
    configureMeasures (*time, 1.0f / 64.0f, 1.0f, 4.0f, 0.25f, BeatQuantizations::common);
    // The share of a quarter measure on a straight scale from 1/64 to 4: 0.234375 / 3.984375,
    // about 0.059.
    time->getValueObject()->getActiveProps().defaultValue = (0.25f - 1.0f / 64.0f) / (4.0f - 1.0f / 64.0f);

    auto* offset = params.add (new MidiParam ("Offset " + n, juce::NormalisableRange<float> (0.0f, 1.0f)));
    configureMeasures (*offset, 0.0f, 1.0f, 4.0f, 0.0f, BeatQuantizations::common);
    offset->getValueObject()->getActiveProps().defaultValue = 0.0f;
    offset->setParamValue (1.0f / 64.0f);

    auto* pan = params.add (new MidiParam ("Pan " + n, juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*pan, "Pan " + n, "%", -100.0f, 100.0f, 1.0f, 0.5f);
    pan->setParamValue (0.0f);

    auto* sweep = params.add (new MidiParam ("Sweep " + n, l->filter.getFreqParam()));
    sweep->setName ("Freq " + n);
    auto* res = params.add (new MidiParam ("Res " + n, l->filter.getResParam()));
    res->setName ("Res " + n);
    res->setParamValue (0.5f);
    // This one ends up named "Gain n", the text the line's level was created with; that level is
    // configured as "Mix n" instead, so keep the two apart when searching by name.
    auto* filterGain = params.add (new MidiParam ("Filter Gain " + n, l->filter.getGainParam()));
    filterGain->setName ("Gain " + n);
    filterGain->setParamValue (0.5f);

    // The line's LFO is the Delay's own: the modulators of an embedded filter never run.
    if (auto mod = getOrCreateModFor (AutoMod::lfoMod, sweep))
    {
        mod->fixedType = true;
        // mod_scalars is indexed by the modulator's place in mods, so that place is looked up. The
        // loop stops at the first match, and -1 leaves the depth untouched.
        int slot = -1;
        for (int i = 0; i < mods.size() && slot < 0; ++i)
            if (mods.getMod (i) == mod)
                slot = i;
        if (slot >= 0)
            sweep->getValueObject()->mod_scalars.set (slot, 0.5f);

        // The LFO's parameters close the line's group and are added only when the modulator is a
        // WaveGenAutomator.
        if (auto* lfo = dynamic_cast<WaveGenAutomator*> (mod.get()))
        {
            auto* f = params.add (new MidiParam ("LFO F " + n, lfo->frequency));
            configureMeasures (*f, 1.0f / 64.0f, 2.0f, 2.0f, 0.0f, BeatQuantizations::straight);
            f->setName ("LFO F " + n);
            params.add (new MidiParam ("LFO Amt " + n, lfo->amplitude))->setName ("LFO Amt " + n);
            params.add (new MidiParam ("LFO Skew " + n, lfo->skew))->setName ("LFO Skew " + n);
            params.add (new MidiParam ("LFO Offset " + n, lfo->phase))->setName ("LFO Offset " + n);
        }
    }

    l->filter.enabledParam.updateValue (1.0f, false, 0.0);
    // The type is set before rebuildFilter, so that the rebuild works with band-pass.
    l->filter.filterType = AutoFilterProcessor::bandPass;
    l->filter.rebuildFilter();
    l->filter.loadDefaultPreset = false;
    l->filter.addChangeListener (this);
}

DelayProcessor::~DelayProcessor()
{
    // Background work ends before the listeners go. The lines still exist here, as members are
    // destroyed after this body.
    stopBackgroundWork();
    for (auto* line : lines)
        line->filter.removeChangeListener (this);
}

const juce::String DelayProcessor::getName() const { return "Delay"; }

double DelayProcessor::getTailLengthSeconds() const { return 10.0; }

void DelayProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    keepPlayHead (head);
    for (auto* line : lines)
        keepPlayHead (head, { &line->filter });
}

void DelayProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // A block size of 0 or less still gives buffers of one sample.
    preparedBlock = juce::jmax (1, blockSize);
    inputMean.setSize (1, preparedBlock);
    inputMean.clear();
    const int length = (int) (sampleRate * 10.0);
    for (auto* line : lines)
    {
        // Only a new size clears the line; preparing again at the same rate keeps the stored
        // audio. At 48000 Hz the length is 480000 samples.
        if (line->delayBuffer.getNumSamples() != length || line->delayBuffer.getNumChannels() != 1)
        {
            line->delayBuffer.setSize (1, length);
            line->delayBuffer.clear();
            line->timeKnown = false;
        }
        if (line->scratchBuffer.getNumSamples() != preparedBlock || line->scratchBuffer.getNumChannels() != 1)
        {
            line->scratchBuffer.setSize (1, preparedBlock);
            line->scratchBuffer.clear();
        }
        // After a drop from 96000 to 44100 Hz, a position of 500000 would lie past the new 441000
        // samples; the remainder puts it at 59000.
        line->writePosition = std::fmod (line->writePosition, (double) length);
        // A new time crossfades for as long as a knob glides, whatever the host's block size.
        line->fadeLength = juce::jmax (1, KnobGlide::lengthFor (sampleRate));
        // Equal to fadeLength, so no part of a crossfade is left over after preparing.
        line->fadeDone = line->fadeLength;
        line->filter.loadDefaultPreset = false;
        line->filter.prepareToPlay (sampleRate, preparedBlock);
    }
}

juce::Component* DelayProcessor::createNativeUI() { return new DelayUI (*this); }

void DelayProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // After the base class has had its turn, a change in a line's filter is sent on as the
    // processor's own, so its listeners hear of edits made inside a line.
    InternalPlugin::changeListenerCallback (source);
    for (auto* line : lines)
        if (source == &line->filter)
            sendChangeMessage();
}

//==============================================================================
void DelayProcessor::saveScene (juce::ValueTree scene)
{
    for (int k = 0; k < lines.size(); ++k)
    {
        // The children count from 0 ("filter0"), while the parameter names count from 1.
        auto child = scene.getOrCreateChildWithName ("filter" + juce::String (k), nullptr);
        lines[k]->filter.saveToTree (child);
    }
}

void DelayProcessor::loadScene (juce::ValueTree scene)
{
    for (int k = 0; k < lines.size(); ++k)
    {
        auto* line = lines[k];
        line->previousLeftGain = 0.0;
        line->previousRightGain = 0.0;
        auto child = scene.getChildWithName ("filter" + juce::String (k));
        // Scenes from before the children existed hold the filter's keys themselves.
        auto source = child.isValid() ? child : scene;
        line->filter.loadFromTree (source);
    }

    auto* wet = getMidiParam (1);
    auto* dry = getMidiParam (2);
    if (auto legacyMix = scene.getChildWithName ("Mix"); legacyMix.isValid())
    {
        // The legacy value is a percentage: 40 becomes 0.4, and a missing value counts as 100. A
        // ValueTree shares its data, so the "wet" child written below also appears in the caller's
        // tree.
        wet->updateValue ((float) legacyMix.getProperty ("value", 100.0) / 100.0f, false, 0.0);
        scene.getOrCreateChildWithName ("wet", nullptr).setProperty ("value", wet->getValueObject()->value.load(), nullptr);
    }

    // A full range starting at 0 is the plain 0 to 1 range rather than -80 to 0 dB. Wet alone is
    // tested and decides for both.
    if (wet->getValueObject()->getActiveProps().fullRange.start == 0.0f)
    {
        configureLevel (*wet, 0.7f);
        configureLevel (*dry, 1.0f);
    }

    for (int line = 0; line < numLines; ++line)
    {
        auto& props = getMidiParam (lineParam (line, resK))->getValueObject()->getActiveProps();
        props.fullRange = props.currentRange;
    }

    setLfoRouting();
    mixParam.updateValue (1.0f, false, 0.0);
}

void DelayProcessor::setLfoRouting()
{
    for (int line = 0; line < numLines; ++line)
    {
        auto& depths = getMidiParam (lineParam (line, sweepK))->getValueObject()->mod_scalars;
        depths.set (0, line == 0 ? 0.5f : 0.0f);
        depths.set (1, line == 1 ? 0.5f : 0.0f);
    }
}

float DelayProcessor::valueOf (int index) const noexcept
{
    // The cast only allows the lookup from a const method; nothing is changed. Relaxed order is
    // enough because the value is read alone, and an index without a parameter reads as 0.
    auto* p = const_cast<DelayProcessor*> (this)->getMidiParam (index);
    return p != nullptr ? p->getValueObject()->value.load (std::memory_order_relaxed) : 0.0f;
}
