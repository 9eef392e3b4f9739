#include "effects/time/TremoloProcessor.h"
#include "effects/time/TremoloUI.h"
#include "parameters/ParameterSetup.h"

TremoloProcessor::TremoloProcessor()
{
    pluginType = typeCode;
    enabledParam.updateValue (1.0f, true, 0.0);
    lfo.generator->setWaveType (WaveGenerator::Sine);
    lfo.generator->blepEnabled = true;

    params.add (new MidiParam ("Mix", mixParam));

    auto* depth = params.add (new MidiParam ("Amp", *lfo.amplitude));
    depth->setName ("Depth");
    depth->setUnits ("%");
    ParameterSetup::setBothRanges (*depth, 0.0f, 100.0f);
    depth->setParamValue (8.0f);

    auto* freq = addSyncedRate ({ 1.0f / 256.0f, 0.5f, 0.0f, 0.988724f }, BeatQuantizations::common);

    params.add (new MidiParam ("Warp", *lfo.warp))->setName ("Skew");

    depth->setParamValue (8.0f);
    freq->setParamValue (0.1f);
    lfo.generator->stereo = false;
    initParams();
}

TremoloProcessor::~TremoloProcessor() { stopBackgroundWork(); }

const juce::String TremoloProcessor::getName() const { return "Tremolo"; }

void TremoloProcessor::prepareToPlay_internal (double sampleRate, int blockSize) { prepareLfo (sampleRate, blockSize); }

void TremoloProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    if (n <= 0)
        return;

    // The LFO glides its amplitude (the depth), in a straight line across each block from where
    // the last one ended; the offset follows the very same line, or a jump of "Depth" would step
    // the gain at once.
    const float depthBefore = lfo.lastGain;
    auto& gains = runLfo (n, midi);
    const float depthStep = (lfo.lastGain - depthBefore) / (float) n;

    // The LFO already holds depth x wave; 1 - depth x (1 - wave) / 2 keeps unity at depth 0.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* g = gains.getWritePointer (c);
        if (depthStep == 0.0f)
        {
            juce::FloatVectorOperations::add (g, 2.0f - depthBefore, n);
            juce::FloatVectorOperations::multiply (g, 0.5f, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                g[i] = 0.5f * (g[i] + 2.0f - (depthBefore + depthStep * (float) i));
        }
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), g, n);
    }
}

juce::Component* TremoloProcessor::createNativeUI() { return new TremoloUI (*this); }
