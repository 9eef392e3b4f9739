#include "effects/eq/GraphicEQProcessor.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
/** The band faders in a row and the "Q" knob. */
class GraphicEQ_UI : public ColorShiftingComponent
{
public:
    explicit GraphicEQ_UI (GraphicEQProcessor& p)
    {
        setName ("Graphic Equalizer");
        for (int i = 0; i < GraphicEQProcessor::numBands; ++i)
        {
            auto* s = sliders.add (new TW_Slider (p.getMidiParam (GraphicEQProcessor::firstBandIndex + i)));
            s->style = 1;
            addAndMakeVisible (s);
        }
        setSize (600, 250);
    }
    void resized() override
    {
        const float w = 1.0f / (float) juce::jmax (1, sliders.size());
        for (int i = 0; i < sliders.size(); ++i)
            sliders[i]->setBoundsRelative (w * (float) i, 0.0f, w, 1.0f);
    }
    juce::OwnedArray<TW_Slider> sliders;
};
}   // namespace

GraphicEQProcessor::GraphicEQProcessor (int)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    params.add (new MidiParam (mixParam.id, mixParam));
    auto* q = params.add (new MidiParam ("Q", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*q, "Q", "", 0.1f, 20.0f, ParameterSetup::skewForCentre (0.1f, 20.0f, 1.4f), 0.5f);
    q->setParamValue (1.4f);
    for (int b = 0; b < numBands; ++b)
    {
        const float hz = bandFrequency (b);
        const auto name = hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + "k" : juce::String ((int) hz);
        auto* gain = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*gain, name, "dB", -12.0f, 12.0f, 1.0f, 0.5f);
        gain->setParamValue (0.0f);
    }
    loadDefaultPreset = false;
    initParams();
}

GraphicEQProcessor::~GraphicEQProcessor() { stopBackgroundWork(); }

const juce::String GraphicEQProcessor::getName() const { return "Graphic Equalizer"; }

float GraphicEQProcessor::bandFrequency (int band) noexcept { return 31.25f * std::exp2 ((float) band); }

void GraphicEQProcessor::design (Band& band, int index, float gainDb, float q) noexcept
{
    band.designedGain = gainDb;
    band.designedQ = q;
    const double hz = juce::jmin ((double) bandFrequency (index), rate * 0.45);
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (rate, (float) hz, q, juce::Decibels::decibelsToGain (gainDb));
    band.k = { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
}

void GraphicEQProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    rate = sampleRate;
    for (int b = 0; b < numBands; ++b)
    {
        bands[(size_t) b].z = {};
        bands[(size_t) b].designedQ = -1.0f;
    }
}

void GraphicEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    if (rate <= 0.0 || n < 1)
        return;
    const float q = juce::jlimit (0.1f, 20.0f, ParameterSetup::valueOf (*params[1]));
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t) b];
        const float gain = juce::jlimit (-12.0f, 12.0f, ParameterSetup::valueOf (*params[firstBandIndex + b]));
        if (gain != band.designedGain || q != band.designedQ)
            design (band, b, gain, q);
        if (gain == 0.0f)
        {
            band.z = {};   // a flat peak filter is the identity; it starts afresh when moved
            continue;
        }
        const auto k = band.k;
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        {
            auto* x = buffer.getWritePointer (c);
            auto& z = band.z[(size_t) c];
            for (int i = 0; i < n; ++i)
            {
                const float in = x[i];
                const float out = k[0] * in + z[0];
                z[0] = k[1] * in - k[3] * out + z[1];
                z[1] = k[2] * in - k[4] * out;
                x[i] = out;
            }
        }
    }
}

juce::Component* GraphicEQProcessor::createNativeUI() { return new GraphicEQ_UI (*this); }
