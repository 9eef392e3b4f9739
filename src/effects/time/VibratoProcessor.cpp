/*
 * Turns the input into a pitch-wavering copy by reading it back from a delay line whose delay
 * follows the LFO. The constructor sets up the parameters, prepareToPlay_internal() sizes the
 * buffers, and each block is then written, swept and read in that order.
 */
#include "effects/time/VibratoProcessor.h"
#include "effects/time/VibratoUI.h"
#include "parameters/ParameterSetup.h"

VibratoProcessor::VibratoProcessor()
{
    pluginType = typeCode;
    enabledParam.updateValue (1.0f, true, 0.0);
    work.clear();
    // At "Depth" 0 the output is the input itself, so the line may add no delay of its own.
    line.setExactDelay (true);
    lfo.generator->setWaveType (WaveGenerator::Sine);

    // The parameters must be added in the order of Index, since processBlock_internal() looks up
    // delay and depth by position.
    params.add (new MidiParam ("Mix", mixParam));

    auto* delay = params.add (new MidiParam ("Delay", juce::NormalisableRange<float> (0.0f, 1.0f)));
    delay->setUnits ("ms");
    ParameterSetup::setBothRanges (*delay, 10.0f, 40.0f);
    delay->updateValue (0.5f, true, 0.0);

    auto* depth = params.add (new MidiParam ("Depth", juce::NormalisableRange<float> (0.0f, 1.0f)));
    depth->setUnits ("%");
    depth->setRange (0.0f, 100.0f);
    depth->setParamValue (50.0f);

    addSyncedRate ({ 1.0f / 64.0f, 2.0f, 0.0f, 0.324486f }, BeatQuantizations::common)->setParamValue (0.25f);

    params.add (new MidiParam ("Warp", *lfo.warp))->setName ("Skew");

    setLfoRanges();
    lfo.amplitude->updateValue (1.0f, true, 0.0);
    lfo.generator->stereo = false;
    lfo.generator->blepEnabled = false;
    lfo.generator->requestRender();
    initParams();
}

// Stops the work here, while line and work still exist; they are destroyed before the base
// destructor runs.
VibratoProcessor::~VibratoProcessor() { stopBackgroundWork(); }

const juce::String VibratoProcessor::getName() const { return "Vibrato"; }

void VibratoProcessor::setLfoRanges()
{
    // The LFO's own "Amp" stays a plain gain of 1: the wave swings -1..1 and "Depth" scales the delay.
    ParameterSetup::setBothRanges (*lfo.amplitude, 0.0f, 1.0f);
    lfo.amplitude->setUnits ({});
}

void VibratoProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);
    work.setSize (2, maxBlockSize, false, true, false);
    work.clear();
    line.prepare (2 * (int) sampleRate, maxBlockSize);
    // A jump of "Depth" glides, or the read would race back through the line and click.
    line.setDepthGlide (KnobGlide::lengthFor (sampleRate));
}

void VibratoProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (isSwitchedOffHere())
        return;

    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    if (n <= 0)
        return;

    const float delaySamples = ParameterSetup::valueOf (*params[delayIndex]) * (float) getSampleRate() / 1000.0f;
    // Half the widest delay, in samples. A delay of 25 ms at 48000 Hz is 1200 samples; at half
    // depth the centre is 600 and the read swings between 0 and 1200.
    const float centre = params[depthIndex]->getValue() * delaySamples;

    // The block goes in before it is read, so a delay of 0 can return the current input.
    line.write (buffer, n);
    auto& lfoOut = runLfo (n, midi);
    // Channel 0 of the LFO moves the read for both channels.
    line.sweep (lfoOut.getReadPointer (0), n, 0.0f, centre);
    line.read (work, n);

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

juce::Component* VibratoProcessor::createNativeUI() { return new VibratoUI (*this); }

void VibratoProcessor::loadScene (juce::ValueTree tree)
{
    LfoDrivenEffect::loadScene (tree);
    // Must follow the base call, so that whatever range the scene brought for the LFO's amplitude
    // is replaced.
    setLfoRanges();
}
