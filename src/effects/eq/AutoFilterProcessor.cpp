#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/FilterGraph.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"
#include <complex>

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = autoFilterType;
    enabledParam.updateValue (1.0f, false, 0.0);
    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam));

    auto* freq = params.add (new MidiParam ("Freq", juce::NormalisableRange<float> (0.0f, 1.0f)));
    freq->setUnits ("Hz");
    freq->setRange (20.0f, 20000.0f);
    {
        auto& props = freq->getValueObject()->getActiveProps();
        props.fullRange = AudioSpectrumMel;
        props.currentRange = AudioSpectrumMel;
        props.defaultValue = 0.5f;
    }
    freq->setParamValue (8000.1f);

    auto* res = params.add (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*res, "Res", "", 0.01f, 10.0f, 0.4296056f, 0.5f);
    res->setParamValue (1.0f);

    auto* gain = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*gain, "Gain", "dB", -24.0f, 24.0f, 0.7066951f, 0.5f);
    gain->setParamValue (0.0f);

    // The built-in LFO in slot 0: its kind is fixed, its depth on "Freq" is the user's to set.
    setMod (0, AutoMod::lfoMod);
    if (auto mod = mods.getMod (0))
    {
        mod->fixedType = true;
        if (auto* lfo = dynamic_cast<WaveGenAutomator*> (mod.get()))
        {
            const std::pair<MidiParam*, const char*> proxies[] = {
                { &lfo->frequency, "LFO Freq" }, { &lfo->amplitude, "LFO Amp" }, { &lfo->skew, "LFO Warp" }, { &lfo->phase, "LFO Phase" }
            };
            for (const auto& [target, name] : proxies)
                params.add (new MidiParam (name, *target));
            getControlParameter (6)->setName ("LFO %");
            getControlParameter (7)->setName ("LFO Skew");
        }
    }

    rebuildFilter();
}

AutoFilterProcessor::~AutoFilterProcessor() { stopBackgroundWork(); }

const juce::String AutoFilterProcessor::getName() const { return "AutoFilter"; }

void AutoFilterProcessor::rebuildFilter()
{
    const int type = juce::jlimit (1, 8, filterType.load());
    const int stages = juce::jlimit (1, maxStages, order.load());
    filterType = type;
    order = stages;

    const float maxQ = (type == lowPass || type == highPass) ? 12.0f / (float) stages : 12.0f;
    auto& res = getResParam();
    const float q = res.getValueObject()->value.load();
    res.setCurrentRange (0.1f, juce::jmin (maxQ, 10.0f));
    res.setParamValue (juce::jlimit (0.1f, maxQ, q));
    getGainParam().setEnabled (type >= lowShelf);
}

juce::Component* AutoFilterProcessor::createNativeUI() { return new FilterGraph (this); }

void AutoFilterProcessor::prepareToPlay_internal (double rate, int)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    lastFreq = -1.0f;
    for (auto& stage : state)
        for (auto& channel : stage)
            channel = {};
}

AutoFilterProcessor::Coefficients AutoFilterProcessor::design (int type, double f, double q, double gainDb, double rate) noexcept
{
    // Audio EQ cookbook designs, normalised by a0.
    f = juce::jlimit (10.0, rate * 0.49, f);
    q = juce::jmax (0.01, q);
    const double w = juce::MathConstants<double>::twoPi * f / rate;
    const double cw = std::cos (w), sw = std::sin (w);
    const double alpha = sw / (2.0 * q);
    const double a = std::pow (10.0, gainDb / 40.0);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
        case highPass:
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = b0;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case bandPass:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case notch:
            b0 = 1;
            b1 = -2 * cw;
            b2 = 1;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        case lowShelf:
        {
            const double s = 2 * std::sqrt (a) * alpha;
            b0 = a * ((a + 1) - (a - 1) * cw + s);
            b1 = 2 * a * ((a - 1) - (a + 1) * cw);
            b2 = a * ((a + 1) - (a - 1) * cw - s);
            a0 = (a + 1) + (a - 1) * cw + s;
            a1 = -2 * ((a - 1) + (a + 1) * cw);
            a2 = (a + 1) + (a - 1) * cw - s;
            break;
        }
        case highShelf:
        {
            const double s = 2 * std::sqrt (a) * alpha;
            b0 = a * ((a + 1) + (a - 1) * cw + s);
            b1 = -2 * a * ((a - 1) + (a + 1) * cw);
            b2 = a * ((a + 1) + (a - 1) * cw - s);
            a0 = (a + 1) - (a - 1) * cw + s;
            a1 = 2 * ((a - 1) - (a + 1) * cw);
            a2 = (a + 1) - (a - 1) * cw - s;
            break;
        }
        case peak:
            b0 = 1 + alpha * a;
            b1 = -2 * cw;
            b2 = 1 - alpha * a;
            a0 = 1 + alpha / a;
            a1 = -2 * cw;
            a2 = 1 - alpha / a;
            break;
        case allPass:
            b0 = 1 - alpha;
            b1 = -2 * cw;
            b2 = 1 + alpha;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
        default:
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = b0;
            a0 = 1 + alpha;
            a1 = -2 * cw;
            a2 = 1 - alpha;
            break;
    }
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

double AutoFilterProcessor::getMagnitudeDb (double frequency) const noexcept
{
    auto* self = const_cast<AutoFilterProcessor*> (this);
    const auto c = design (filterType.load(), self->getFreqParam().getValueObject()->value.load(),
                           self->getResParam().getValueObject()->value.load(), self->getGainParam().getValueObject()->value.load(),
                           sampleRate);
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return juce::Decibels::gainToDecibels (std::abs (h), -200.0) * juce::jlimit (1, maxStages, order.load());
}

void AutoFilterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (n == 0 || channels == 0)
        return;

    const float freq = getFreqParam().getValueObject()->value.load();
    const float res = getResParam().getValueObject()->value.load();
    const float gain = getGainParam().getValueObject()->value.load();
    if (lastFreq < 0.0f)
    {
        lastFreq = freq;
        lastRes = res;
        lastGain = gain;
    }

    const int type = filterType.load();
    const int stages = juce::jlimit (1, maxStages, order.load());
    for (int start = 0; start < n; start += glideStep)
    {
        // The settings glide across the block, so a moving cut-off does not step.
        const double t = (double) (start + glideStep) / n;
        const double f = lastFreq * std::pow ((double) freq / juce::jmax (1.0f, lastFreq), juce::jmin (1.0, t));
        const auto c = design (type, f, lastRes + (res - lastRes) * juce::jmin (1.0, t), lastGain + (gain - lastGain) * juce::jmin (1.0, t),
                               sampleRate);
        const int end = juce::jmin (n, start + glideStep);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int s = 0; s < stages; ++s)
            {
                auto& z = state[(size_t) s][(size_t) ch];
                for (int i = start; i < end; ++i)
                {
                    const double x = data[i];
                    const double y = c.b0 * x + z[0];
                    z[0] = c.b1 * x - c.a1 * y + z[1];
                    z[1] = c.b2 * x - c.a2 * y;
                    data[i] = (float) y;
                }
            }
        }
    }
    lastFreq = freq;
    lastRes = res;
    lastGain = gain;

    // A blown-up state would never recover by itself.
    for (auto& stage : state)
        for (auto& channel : stage)
            if (! std::isfinite (channel[0]) || ! std::isfinite (channel[1]))
                channel = {};
}
