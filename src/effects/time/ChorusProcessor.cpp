/*
 * Thickens the sound by adding a copy of it read at a delay that an LFO keeps moving. Each block
 * is written to the line, the LFO is run for the same number of samples, its output is turned into
 * a sweep of delays, and the line is read into the wet block, which is then summed with the input.
 * The constructor adds the parameters in the order of the header's index enum, because the other
 * methods look them up by index.
 */
#include "effects/time/ChorusProcessor.h"
#include "effects/time/ChorusUI.h"
#include "parameters/ParameterSetup.h"

ChorusProcessor::ChorusProcessor()
{
    pluginType = typeCode;
    wet.clear();

    params.add (new MidiParam ("Mix", mixParam));

    addSyncedRate ({ 0.125f, 2.0f, 0.0f, 0.43067655f }, BeatQuantizations::common)->setParamValue (0.25f);

    auto* delay = params.add (new MidiParam ("Delay", juce::NormalisableRange<float> (0.0f, 1.0f)));
    delay->setUnits ("ms");
    ParameterSetup::setBothRanges (*delay, 10.0f, 40.0f);
    delay->updateValue (0.5f, true, 0.0);

    auto* depth = params.add (new MidiParam ("Amp", *lfo.amplitude));
    depth->setName ("Depth");
    depth->setUnits ("%");
    ParameterSetup::setBothRanges (*depth, 0.0f, 100.0f);
    depth->setValue (0.5f);

    auto* stereo = params.add (new MidiParam ("Stereo", juce::NormalisableRange<float> (0.0f, 1.0f)));
    stereo->setUnits ({});
    stereo->setRange (0.0f, 1.0f);
    stereo->getValueObject()->integersOnly = true;
    stereo->midiButtonMode = 1;

    lfo.generator->stereo = true;
    initParams();
}

// Done in this body, while the line and the wet block still exist; members are destroyed after it.
ChorusProcessor::~ChorusProcessor() { stopBackgroundWork(); }

const juce::String ChorusProcessor::getName() const { return "Chorus"; }

void ChorusProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);
    wet.setSize (2, maxBlockSize, false, true, false);
    wet.clear();
    line.prepare ((int) sampleRate, maxBlockSize);
    // A jump of "Depth" glides, or the read would race back through the line and click.
    line.setDepthGlide (KnobGlide::lengthFor (sampleRate));
}

void ChorusProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The line is not written either, so it keeps the audio from before the switch-off.
    if (isSwitchedOffHere())
        return;

    // The wet block holds maxBlockSize samples per channel, so a longer block is processed only up
    // to there.
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    if (n <= 0)
        return;

    // Milliseconds to samples: 20 ms at 48 kHz is 960 samples, and a depth value of 0.5 then makes
    // the sweep depth 480.
    const float delaySamples = (float) (getSampleRate() * ParameterSetup::valueOf (*params[delayIndex]) / 1000.0);
    const float depth = params[depthIndex]->getValue() * delaySamples;

    // Written before it is read: the sweep reaches down to a delay of 0, which needs samples of
    // this very block.
    line.write (buffer, n);
    auto& lfoOut = runLfo (n, midi);
    line.sweep (lfoOut.getReadPointer (0), n, 0.0f, depth);
    line.read (wet, n);

    // The wet block has two channels; further channels of the buffer stay as they came.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        buffer.applyGain (c, 0, n, 0.7f);
        buffer.addFrom (c, 0, wet, c, 0, n, 0.7f);
    }
}

void ChorusProcessor::parameterValueChanged (int index, float)
{
    if (index == stereoIndex)
        lfo.generator->stereo = ParameterSetup::valueOf (*params[stereoIndex]) != 0.0f;
}

juce::Component* ChorusProcessor::createNativeUI() { return new ChorusUI (*this); }

void ChorusProcessor::loadScene (juce::ValueTree tree)
{
    // The base goes first, so the units and ranges set below are the ones that last.
    LfoDrivenEffect::loadScene (tree);
    auto* depth = params[depthIndex];
    depth->setUnits ("%");
    ParameterSetup::setBothRanges (*depth, 0.0f, 100.0f);
}
