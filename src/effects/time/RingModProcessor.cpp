/*
 * Multiplies the input by an embedded LFO and runs the product through a flanger, a chorus and a
 * filter in series, skipping those switched off. The constructor gathers the parameters of all
 * four into one flat list that the editor addresses by index. For each block runLfo() yields the
 * carrier, the product is built in the shared buffer work, runStage() changes work in place, and
 * the result replaces the input. Preparation has to come first, since it sizes work to the longest
 * block that processing accepts.
 */
#include "effects/time/RingModProcessor.h"
#include "effects/time/RingModUI.h"
#include "parameters/ParameterSetup.h"

RingModProcessor::RingModProcessor()
{
    pluginType = typeCode;
    work.clear();
    configureCarrier();

    // The order of these additions must match enum Index: two general parameters at 0 and 1, then
    // the five carrier ones at 2 to 6. An insertion here shifts every later index.
    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam));
    for (auto* p : { lfo.frequency, lfo.warp, lfo.phase, lfo.tone, lfo.toneDepth })
        params.add (new MidiParam (p->id, *p));

    struct Stage
    {
        InternalPlugin* effect;
        const char* prefix;
        std::array<int, 3> indices;
        std::array<const char*, 3> names;
    };
    const Stage stages[] = {
        { &flanger, "Flanger", { FlangerProcessor::mixIndex, FlangerProcessor::freqIndex, FlangerProcessor::feedbackIndex }, { "Mix", "F", "Feedback" } },
        { &chorus, "Chorus", { ChorusProcessor::mixIndex, ChorusProcessor::freqIndex, ChorusProcessor::depthIndex }, { "Mix", "F", "Depth" } },
        { &filter, "Filter", { AutoFilterProcessor::mixIndex, AutoFilterProcessor::freqIndex, AutoFilterProcessor::resIndex }, { "Mix", "F", "Res" } },
    };
    // Each stage adds its switch and then three knobs, so the switches land at 7, 11 and 15.
    // RingModUI counts on the knobs sitting at the switch's index plus 1 to 3.
    for (const auto& s : stages)
    {
        const juce::String prefix (s.prefix);
        params.add (new MidiParam (prefix + " Enable", s.effect->enabledParam))->setName (prefix + " Enable");
        for (int k = 0; k < 3; ++k)
        {
            const auto name = prefix + " " + s.names[(size_t) k];
            params.add (new MidiParam (name, *s.effect->getControlParameter (s.indices[(size_t) k])))->setName (name);
        }
    }

    auto* flangerFreq = params[flangerFreqIndex];
    flangerFreq->getValueObject()->setBeatQuant (BeatQuantizations::straight);

    flanger.getControlParameter (FlangerProcessor::mixIndex)->updateValue (1.0f, true, 0.0);
    flanger.getControlParameter (FlangerProcessor::feedbackIndex)->updateValue (0.2f, true, 0.0);
    flanger.getControlParameter (FlangerProcessor::depthIndex)->updateValue (0.03f, true, 0.0);
    flanger.getControlParameter (FlangerProcessor::spreadIndex)->setParamValue (1.0f);
    filter.getControlParameter (AutoFilterProcessor::mixIndex)->updateValue (1.0f, true, 0.0);
    filter.getControlParameter (AutoFilterProcessor::resIndex)->setParamValue (1.2f);
    chorus.getControlParameter (ChorusProcessor::stereoIndex)->setParamValue (1.0f);
    chorus.lfo.generator->stereo = true;
    chorus.getControlParameter (ChorusProcessor::depthIndex)->setValue (0.66f);

    // The ring modulator blends each stage by the stage's own "Mix" itself.
    for (InternalPlugin* stage : { (InternalPlugin*) &flanger, (InternalPlugin*) &chorus, (InternalPlugin*) &filter })
    {
        stage->loadDefaultPreset = false;
        stage->usesBaseMix = false;
        stage->mixedByOwner = true;
        // All three stages start switched off, so a new instance is a plain ring modulator until
        // one is enabled.
        stage->enabledParam.updateValue (0.0f, true, 0.0);
    }

    scopeQueue = new LockFreeQueue();
    scopeQueue->setTotalSize (512);
    // Comes last, when the parameter list is complete and the starting values are set.
    initParams();
}

// Called in this body because the stages and buffers are destroyed right after it, before the base
// class's destructor runs.
RingModProcessor::~RingModProcessor() { stopBackgroundWork(); }

void RingModProcessor::configureCarrier()
{
    auto& gen = *lfo.generator;
    gen.blepEnabled = true;

    auto* freq = lfo.frequency;
    freq->getValueObject()->setPitchQuant ((MusicalScales::Scale) 4095);
    freq->getValueObject()->getActiveProps().fullRange.skew = 1.0f;
    freq->getValueObject()->getActiveProps().currentRange.skew = 1.0f;

    auto* amp = lfo.amplitude;
    amp->setUnits ("dB");
    ParameterSetup::setBothRanges (*amp, -80.0f, 0.0f);
    // Puts -10 dB at the middle of the control: it lies 70/80 of the way up from -80 dB, and
    // (70/80)^skew = 0.5 gives a skew of about 5.19.
    const float skew = (float) (-std::log (2.0) / std::log (70.0 / 80.0));
    amp->getValueObject()->getActiveProps().fullRange.skew = skew;
    amp->getValueObject()->getActiveProps().currentRange.skew = skew;
    amp->getValueObject()->getActiveProps().defaultValue = 74.0f / 80.0f;
    lfo.amplitudeInDecibels = true;
    amp->setParamValue (-6.0f);

    gen.setWaveType (WaveGenerator::Sine);
    gen.stereo = true;

    juce::NormalisableRange<float> bars (1.0f / 256.0f, 2.0f);
    // With this skew the middle of the control falls at 0.25: 0.5^(1/0.331137) is about 0.123,
    // times the span of 1.996, plus 1/256.
    bars.skew = 0.331137f;
    freq->setQProps (beatQuantized, bars, 0);
    freq->getValueObject()->setBeatQuant (BeatQuantizations::straight);
    // Set after the switch to the beat kind, so that 1.0 is taken within the 1/256 to 2 range.
    freq->setParamValue (1.0f);

    gen.blepOvertoneDepth = 8.0f;
    gen.requestRender();
}

const juce::String RingModProcessor::getName() const { return "RingMod"; }

void RingModProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    LfoDrivenEffect::setPlayHead (newPlayHead);
    filter.setPlayHead (newPlayHead);
    flanger.setPlayHead (newPlayHead);
    chorus.setPlayHead (newPlayHead);
}

void RingModProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    filter.prepareToPlay (sampleRate, blockSize);
    startAtSettledLevels (filter);
    prepareLfo (sampleRate, blockSize);
    // Processing cuts its sample count to maxBlockSize, so this size lets the audio thread use
    // work without growing it.
    work.setSize (2, maxBlockSize, false, true, false);
    work.clear();
    flanger.prepareToPlay (sampleRate, blockSize);
    chorus.prepareToPlay (sampleRate, blockSize);
}

void RingModProcessor::runStage (InternalPlugin& stage, int n, juce::MidiBuffer& midi) noexcept
{
    // A stage that is off leaves work as the previous one left it, so the next stage simply takes
    // over.
    if (stage.enabledParam.getValueObject()->value.load() == 0.0f)
        return;
    // The stages follow the ring modulator's transport, which hosts hand over per block.
    if (stage.getPlayHead() != getPlayHead())
        stage.setPlayHead (getPlayHead());
    // The view borrows the memory of work, so whatever the stage writes is already in place for
    // the next one.
    juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 2, n);
    stage.processBlock (view, midi);
    // The stages are flagged as mixed by their owner, so this separate call applies the stage's
    // own "Mix".
    stage.mixToBuffer (view);
}

void RingModProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (n <= 0 || channels < 1)
        return;

    auto& carrier = runLfo (n, midi);

    // Both channels of work are filled even for mono input, because the stages are handed a stereo
    // view; the second is then silence.
    for (int c = 0; c < 2; ++c)
    {
        if (c < channels)
        {
            juce::FloatVectorOperations::multiply (work.getWritePointer (c), buffer.getReadPointer (c), carrier.getReadPointer (c), n);
            // Makes up for the carrier's default level: -6 dB is a factor of about 0.501, so
            // doubling brings a full carrier swing back to roughly 1.
            juce::FloatVectorOperations::multiply (work.getWritePointer (c), 2.0f, n);
        }
        else
        {
            work.clear (c, 0, n);
        }
    }

    runStage (flanger, n, midi);
    runStage (chorus, n, midi);
    runStage (filter, n, midi);

    if (n - scopePhase >= 16)
    {
        for (int i = scopePhase; i < n; i += 16)
        {
            // Taken after the stages have run and from the first channel only, so the scope shows
            // their effect too.
            const float v = carrier.getSample (0, i) + work.getSample (0, i);
            scopeQueue->writeTo (&v, 1);
        }
    }
    scopePhase = (scopePhase + n) % 16;

    // Only the processed signal is written back; the ring modulator's own "Mix" is not applied in
    // this method.
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

juce::Component* RingModProcessor::createNativeUI() { return new RingModUI (*this); }

void RingModProcessor::saveScene (juce::ValueTree tree)
{
    EmbeddedScene::save (lfo, tree);
    // Flanger and chorus each get a child of their own, so the LFO settings of one cannot
    // overwrite the other's. The filter writes its keys straight into the shared tree.
    flanger.saveScene (tree.getOrCreateChildWithName ("flanger", nullptr));
    chorus.saveScene (tree.getOrCreateChildWithName ("chorus", nullptr));
    filter.saveScene (tree);
}

void RingModProcessor::loadScene (juce::ValueTree tree)
{
    lfo.loadFromTree (tree);

    // Older scenes kept one "WaveGenProcessor" child, which both stages take.
    const auto stageScene = [&tree] (const char* name) {
        auto own = tree.getChildWithName (name);
        // The whole tree stands in for a missing child, so a stage finds the old shared settings
        // where it would look for its own.
        return own.isValid() ? own : tree;
    };
    flanger.loadScene (stageScene ("flanger"));
    chorus.loadScene (stageScene ("chorus"));
    filter.loadScene (tree);

    // Has to follow the stage loads, since it applies again the ranges they leave in place.
    for (int index : { (int) flangerFreqIndex, (int) chorusFreqIndex })
    {
        auto* p = params[index];
        const auto& current = p->getValueObject()->getActiveProps().currentRange;
        p->setRange (current.start, current.end);
    }
    // Reaches RingModUI as a change callback, which refreshes its switches and knobs.
    sendChangeMessage();
}
