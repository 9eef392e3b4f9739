/*
 * Runs a stereo reverb and an embedded filter on a copy of the input, delays the result in a
 * circular line and adds half of it back to the input. Preparation sizes the buffers and tunes the
 * engine, and must come before processing at a new rate or block size. Parameter changes only
 * raise an atomic flag; the processing thread reads the values itself at the start of each block
 * and passes them to the engine when something differs. The filter's controls are exposed as
 * parameters of this plugin, and its state is saved and loaded through the scene functions.
 */
#include "effects/time/ReverbProcessor.h"
#include "effects/time/EmbeddedScene.h"
#include "effects/time/InvalidSamples.h"
#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/Reverb_Editor.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

ReverbProcessor::ReverbProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    filter.loadDefaultPreset = false;
    wetBuffer.clear();
    preDelayBuffer.clear();

    // Parameters are reached by position, so the order of the add calls from here on must follow
    // the Index enum.
    auto* mix = params.add (new MidiParam (mixParam.id, mixParam));
    mix->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.0f, 100.0f, 20.0f);

    auto* preDelay = params.add (new MidiParam ("PreDelay", juce::NormalisableRange<float> (0.0f, 1.0f)));
    preDelay->setUnits ("ms");
    preDelay->setRange (0.0f, 200.0f);
    preDelay->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.0f, 200.0f, 15.0f);
    // The plain fraction 50 / 200, in step with the 50 ms set on the next line.
    preDelay->getValueObject()->getActiveProps().defaultValue = 0.25f;
    preDelay->setParamValue (50.0f);

    for (const char* name : { "Size", "Damping", "Width" })
    {
        auto* p = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setUnits ("%");
        p->setRange (0.0f, 100.0f);
        p->getValueObject()->getActiveProps().defaultValue = 0.5f;
        p->setParamValue (50.0f);
    }

    auto* freeze = params.add (new MidiParam ("Freeze", juce::NormalisableRange<float> (0.0f, 1.0f)));
    freeze->setRange (0.0f, 1.0f);
    freeze->setParamValue (0.0f);

    // Wraps the filter's own parameters as entries of this plugin. The first lands at
    // filterEnabledIndex, right after Freeze, so a change of order in the filter must be mirrored
    // in Index.
    for (int j = 0; j <= AutoFilterProcessor::lfoPhaseIndex; ++j)
    {
        auto* inner = filter.getControlParameter (j);
        const auto name = "Filter " + inner->getName (100);
        params.add (new MidiParam (name, *inner))->setName (name);
    }
    params[filterFreqIndex]->setName ("Freq");
    params[filterResIndex]->setName ("Q");
    params[lfoFreqIndex]->setName ("LFO F");
    params[lfoAmpIndex]->setName ("LFO %");
    addParamGroup (filterMixIndex, lfoPhaseIndex, "Filter");

    auto mod = getOrCreateModFor (AutoMod::lfoMod, params[filterFreqIndex]);
    // Null if the modulator is of another type; the links and starting values below are then
    // skipped.
    lfo = dynamic_cast<WaveGenAutomator*> (mod.get());
    if (lfo != nullptr)
    {
        lfo->fixedType = true;
        params[lfoFreqIndex]->linkToParam (&lfo->frequency, false);
        params[lfoAmpIndex]->linkToParam (&lfo->amplitude, false);
        params[lfoSkewIndex]->linkToParam (&lfo->skew, false);
        params[lfoPhaseIndex]->linkToParam (&lfo->phase, false);
        params[lfoFreqIndex]->updateValue (0.0f, true, 0.0);
        params[lfoAmpIndex]->updateValue (0.0f, true, 0.0);
        params[lfoSkewIndex]->updateValue (0.5f, true, 0.0);

        // The scalars are indexed by a modulator's place in mods, so the LFO is looked up by
        // identity rather than assumed to be first.
        for (int i = 0; i < mods.size(); ++i)
            if (mods.getMod (i).get() == mod.get())
                params[filterFreqIndex]->getValueObject()->mod_scalars.set (i, 0.5f);
    }

    usesBaseMix = true;
    initParams();
}

// The body runs before any member is destroyed, so background work is stopped while the filter,
// engine and buffers still exist.
ReverbProcessor::~ReverbProcessor() { stopBackgroundWork(); }

const juce::String ReverbProcessor::getName() const { return "Reverb"; }

void ReverbProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    filter.setPlayHead (newPlayHead);
}

void ReverbProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // Processing clamps its sample count to this, which keeps it inside wetBuffer; at least 1
    // keeps the buffers usable when the host announces 0.
    maxBlockSize = juce::jmax (1, blockSize);
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // The engine's tuning is for 44.1 kHz; at other rates its tail would shorten or lengthen.
    // Tuning after the parameters also lets it start at them instead of gliding from its defaults.
    engineDirty = true;
    takeEngineParameters();
    reverb.setSampleRate (sampleRate);
    filter.prepareToPlay (sampleRate, blockSize);
    LfoDrivenEffect::startAtSettledLevels (filter);

    // The longest pre-delay plus a block always fits.
    const int lineLength = juce::jmax ((int) (sampleRate * 0.5), (int) (sampleRate * 0.2) + maxBlockSize + 1);
    // At 48 kHz with blocks of 512 the line holds 24000 samples, half a second; the other term,
    // 9600 + 513, takes over only for blocks longer than about 0.3 s.
    preDelayBuffer.setSize (2, lineLength, false, true, false);
    preDelayBuffer.clear();
    // A lower rate can shorten the line and leave the old position past its end. The line has just
    // been cleared, so moving the position is inaudible.
    preDelayWritePos %= lineLength;
    wetBuffer.setSize (2, maxBlockSize, false, true, false);
    wetBuffer.clear();
    LfoDrivenEffect::startAtSettledLevels (*this);
}

void ReverbProcessor::parameterValueChanged (int index, float)
{
    // Relies on Size, Damping, Width and Freeze being adjacent in Index. The pre-delay needs no
    // flag because it is read afresh for every block.
    if (index >= sizeIndex && index <= freezeIndex)
        engineDirty = true;
}

void ReverbProcessor::takeEngineParameters() noexcept
{
    // The values themselves are read here: changes reach listeners later, modulation not at all.
    const auto percent = [this] (int i) { return juce::jlimit (0.0f, 1.0f, ParameterSetup::valueOf (*params[i]) / 100.0f); };
    ReverbEngine::Parameters p;
    p.roomSize = percent (sizeIndex);
    p.damping = percent (dampingIndex);
    p.width = percent (widthIndex);
    p.freezeMode = ParameterSetup::valueOf (*params[freezeIndex]);
    // With no dry level the engine returns reverb alone; the input is joined later in
    // processBlock_internal. At width 0.5 the engine mixes 2.25 of a channel's own network with
    // 0.75 of the other.
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    const bool changed = p.roomSize != applied.roomSize || p.damping != applied.damping || p.width != applied.width
                         || p.freezeMode != applied.freezeMode;
    // The exchange comes first so the flag is cleared on every call. A change landing after the
    // values were read but before the clear is still caught, by the comparison at the next block.
    if (! engineDirty.exchange (false) && ! changed)
        return;
    applied = p;
    reverb.setParameters (p);
}

bool ReverbProcessor::restartOnInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (! holdsInvalidSamples (buffer, 2, n))
        return false;

    // The network's feedback would carry one bad sample round for ever: every line starts
    // again from silence, and so does the pre-delay that holds its output.
    buffer.clear();
    // Clears the lines and damping state but keeps the parameters, so nothing has to be handed
    // over again.
    reverb.reset();
    preDelayBuffer.clear();
    wetBuffer.clear();
    return true;
}

int ReverbProcessor::getPreDelaySamples() const noexcept
{
    const float d = (float) getSampleRate() / 1000.0f * ParameterSetup::valueOf (*params[preDelayIndex]);
    // The small subtraction stops float error from adding a sample: 2205.0002 stays 2205, while
    // 661.5 (15 ms at 44.1 kHz) still becomes 662. A delay of 0 gives 0.
    return (int) std::ceil (d - 1.0e-3f);
}

void ReverbProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    if (n < 1 || buffer.getNumChannels() < 1)
        return;

    // Comes before the parameters are taken, so a pending change stays flagged for the next good
    // block.
    if (restartOnInvalidSamples (buffer, n))
        return;

    takeEngineParameters();

    // A view of n samples on wetBuffer's memory, so the filter sees the true block length. The
    // input stays untouched in buffer for the final sum.
    juce::AudioBuffer<float> wet (wetBuffer.getArrayOfWritePointers(), 2, n);
    wet.copyFrom (0, 0, buffer, 0, 0, n);
    // A mono input feeds both sides of the network.
    wet.copyFrom (1, 0, buffer, buffer.getNumChannels() > 1 ? 1 : 0, 0, n);
    reverb.processStereo (wet.getWritePointer (0), wet.getWritePointer (1), n);

    filter.usesBaseMix = true;
    filter.processBlock (wet, midi);

    // Pre-delay: write, then read d samples behind, so a delay of 0 returns this block. Half of
    // what is read is added to the input straight from the line.
    const int length = preDelayBuffer.getNumSamples();
    const int w = preDelayWritePos % length;
    // Keeping d + n within the line ensures that this block's write hasn't overwritten the samples
    // about to be read.
    const int d = juce::jlimit (0, length - n, getPreDelaySamples());
    // The remainder of a negative number is negative in C++, hence the added length: with length
    // 24000, w = 100 and d = 2400, -2300 becomes 21700.
    const int r = ((w - d) % length + length) % length;
    // Each copy splits in two at the line's end: writing 512 samples at 23800 of 24000 puts 200
    // there and 312 at the start.
    const int first = juce::jmin (n, length - w), firstRead = juce::jmin (n, length - r);
    for (int c = 0; c < 2; ++c)
    {
        preDelayBuffer.copyFrom (c, w, wet, c, 0, first);
        if (first < n)
            preDelayBuffer.copyFrom (c, 0, wet, c, first, n - first);
    }
    // Both channels of the line are written above, but a mono buffer receives only the left one.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        buffer.addFrom (c, 0, preDelayBuffer, c, r, firstRead, 0.5f);
        if (firstRead < n)
            buffer.addFrom (c, firstRead, preDelayBuffer, c, 0, n - firstRead, 0.5f);
    }
    preDelayWritePos = (preDelayWritePos + n) % length;
}

juce::Component* ReverbProcessor::createNativeUI() { return new Reverb_Editor (*this); }

void ReverbProcessor::saveScene (juce::ValueTree tree) { EmbeddedScene::save (filter, tree); }
void ReverbProcessor::loadScene (juce::ValueTree tree) { filter.loadFromTree (tree); }
