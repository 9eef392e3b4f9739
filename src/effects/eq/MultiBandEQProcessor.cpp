#include "effects/eq/MultiBandEQProcessor.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

namespace
{
/** Filters of each band in the order they run: indices into the six filters, -1 for none. */
constexpr int bandFilters[4][2] = { { 0, -1 }, { 1, 2 }, { 3, 4 }, { 5, -1 } };

/** The four gain knobs in a row. */
class MultiBandEQ_UI : public ColorShiftingComponent
{
public:
    explicit MultiBandEQ_UI (MultiBandEQProcessor& p)
    {
        setName ("MultiBand EQ");
        for (int i = 1; i <= MultiBandEQProcessor::numBands; ++i)
            addAndMakeVisible (sliders.add (new TW_Slider (p.getMidiParam (i))));
        setSize (450, 250);
    }
    void resized() override
    {
        for (int i = 0; i < sliders.size(); ++i)
            sliders[i]->setBoundsRelative (0.25f * (float) i, 0.6f, 0.25f, 0.4f);
    }
    juce::OwnedArray<TW_Slider> sliders;
};
}   // namespace

MultiBandEQProcessor::MultiBandEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = multiBandType;
    params.add (new MidiParam (mixParam.id, mixParam));
    for (const char* name : { "Low", "Mid", "Mid Hi", "Hi" })
    {
        auto* gain = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*gain, name, "dB", -80.0f, 6.0f, (float) (std::log (0.5) / std::log (80.0 / 86.0)), 80.0f / 86.0f);
        gain->setParamValue (0.0f);
    }
    for (auto [name, value] : { std::pair<const char*, float> { "Freq Lo", 200.0f }, { "Freq Hi", 8000.0f } })
    {
        auto* f = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        f->setUnits ("Hz");
        f->setRange (20.0f, 20000.0f);
        auto& props = f->getValueObject()->getActiveProps();
        props.fullRange = AudioSpectrumMel;
        props.currentRange = AudioSpectrumMel;
        props.defaultValue = 0.0f;
        f->setParamValue (value);
    }
    loadDefaultPreset = false;
    initParams();
}

MultiBandEQProcessor::~MultiBandEQProcessor() { stopBackgroundWork(); }

const juce::String MultiBandEQProcessor::getName() const { return "MultiBand EQ"; }

juce::Component* MultiBandEQProcessor::createNativeUI() { return new MultiBandEQ_UI (*this); }

std::array<float, 3> MultiBandEQProcessor::crossoverFrequencies()
{
    std::array<float, 3> f {};
    for (int i = 0; i < 3; ++i)
    {
        const double x = AudioSpectrumMel.convertFrom0to1 (0.25f * (float) (i + 1));
        f[(size_t) i] = (float) (700.0 * (std::pow (10.0, x / 2595.0) - 1.0));
    }
    return f;
}

void MultiBandEQProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    const auto f = crossoverFrequencies();
    const std::pair<Filter::Type, float> design[6] = {
        { Filter::Type::lowpass, f[0] },
        { Filter::Type::lowpass, f[1] },
        { Filter::Type::highpass, f[0] },
        { Filter::Type::lowpass, f[2] },
        { Filter::Type::highpass, f[1] },
        { Filter::Type::highpass, f[2] },
    };
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 };
    for (size_t i = 0; i < filters.size(); ++i)
    {
        filters[i].setType (design[i].first);
        filters[i].setCutoffFrequency (juce::jmin (design[i].second, (float) sampleRate * 0.45f));
        filters[i].prepare (spec);
    }
    for (int b = 0; b < numBands; ++b)
    {
        gains[(size_t) b].reset (sampleRate, 0.01);
        gains[(size_t) b].setCurrentAndTargetValue (juce::Decibels::decibelsToGain (getMidiParam (b + 1)->getValueObject()->value.load(), -80.0f));
    }
    work.setSize (2, juce::jmax (1, blockSize));
    sum.setSize (2, juce::jmax (1, blockSize));
    prepared = true;
}

void MultiBandEQProcessor::resetFilters() noexcept
{
    for (auto& f : filters)
        f.reset();
}

void MultiBandEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (! prepared || n == 0 || channels == 0 || n > work.getNumSamples())
        return;

    sum.clear (0, n);
    for (int b = 0; b < numBands; ++b)
    {
        auto& gain = gains[(size_t) b];
        gain.setTargetValue (juce::Decibels::decibelsToGain (getMidiParam (b + 1)->getValueObject()->value.load(), -80.0f));
        const float start = gain.getCurrentValue();
        gain.skip (n);
        const float end = gain.getCurrentValue();

        for (int c = 0; c < channels; ++c)
        {
            work.copyFrom (c, 0, buffer, c, 0, n);
            auto* data = work.getWritePointer (c);
            for (int k : bandFilters[b])
                if (k >= 0)
                    for (int i = 0; i < n; ++i)
                        data[i] = filters[(size_t) k].processSample (c, data[i]);
            sum.addFromWithRamp (c, 0, data, n, start, end);
        }
    }
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, sum, c, 0, n);
}
