#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/FilterGraph.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

#include <juce_dsp/juce_dsp.h>
#include <complex>

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    enabledParam.updateValue (1.0f, true, 0.0);
    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam))->getValueObject()->getActiveProps().defaultValue = 1.0f;

    auto* freq = params.add (new MidiParam ("Freq", AudioSpectrumMel));
    ParameterSetup::setBothRanges (*freq, 20.0f, 20000.0f);
    freq->setUnits ("Hz");
    freq->setParamValue (8000.1f);
    freq->getValueObject()->getActiveProps().defaultValue = 0.5f;

    auto* res = params.add (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    res->setRange (0.01f, 10.0f);
    res->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.01f, 10.0f, 2.0f);
    res->setParamValue (1.0f);
    res->getValueObject()->getActiveProps().defaultValue = 0.5f;

    auto* gain = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    gain->setRange (-24.0f, 24.0f);
    gain->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (-24.0f, 24.0f, -6.0f);
    gain->setUnits ("dB");
    gain->getValueObject()->getActiveProps().defaultValue = 0.5f;
    gain->setParamValue (0.0f);

    // Built in, but with no depth of its own: an embedder that proxies "Freq" shares its depths.
    setMod (0, AutoMod::lfoMod);
    auto mod = mods.getMod (0);
    lfo = dynamic_cast<WaveGenAutomator*> (mod.get());
    if (lfo != nullptr)
    {
        lfo->fixedType = true;
        struct Proxy
        {
            MidiParam* of;
            const char* id;
            const char* name;
        };
        const Proxy proxies[] = { { &lfo->frequency, "LFO Freq", "LFO Freq" }, { &lfo->amplitude, "LFO Amp", "LFO %" }, { &lfo->skew, "LFO Warp", "LFO Skew" }, { &lfo->phase, "LFO Phase", "LFO Phase" } };
        for (const auto& p : proxies)
            params.add (new MidiParam (p.id, *p.of))->setName (p.name);
        params[lfoWarpIndex]->getValueObject()->getActiveProps().defaultValue = 0.5f;
        params[lfoPhaseIndex]->getValueObject()->getActiveProps().defaultValue = 0.5f;
    }

    initParams();
}

AutoFilterProcessor::~AutoFilterProcessor() { stopBackgroundWork(); }

const juce::String AutoFilterProcessor::getName() const { return "AutoFilter"; }

void AutoFilterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    const int glide = (int) (0.05 * sampleRate);
    smoothedFrequency.reset (glide);
    smoothedQ.reset (glide);
    smoothedGain.reset (glide);
    designDirty = true;
}

void AutoFilterProcessor::rebuildFilter()
{
    const int type = juce::jlimit (1, 8, filterType.load());
    const int stages = juce::jlimit (1, maxStages, order.load());
    filterType = type;
    order = stages;

    // Steep low- and high-pass cascades ring at high Q; the other kinds keep the whole range.
    const float maxQ = (type == lowPass || type == highPass) ? 12.0f / (float) stages : 12.0f;
    auto& res = getResParam();
    const float q = res.getValueObject()->value.load();
    res.setCurrentRange (0.1f, juce::jmin (maxQ, 10.0f));
    res.setParamValue (juce::jlimit (0.1f, maxQ, q));
    getGainParam().setEnabled (type >= lowShelf);
    designDirty = true;
}

AutoFilterProcessor::Biquad AutoFilterProcessor::design (double rate, double hz, double q, double gain) const noexcept
{
    using C = juce::dsp::IIR::ArrayCoefficients<double>;
    hz = juce::jlimit (20.0, juce::jmin (20000.0, rate * 0.49), hz);
    const int stages = juce::jlimit (1, maxStages, order.load());
    const double g = std::pow (gain, 1.0 / stages);
    std::array<double, 6> c {};
    switch (filterType.load())
    {
        case 2: c = C::makeHighPass (rate, hz, q); break;
        case 3: c = C::makeBandPass (rate, hz, q); break;
        case 4: c = C::makeNotch (rate, hz, q); break;
        case 5: c = C::makeLowShelf (rate, hz, q, g); break;
        case 6: c = C::makeHighShelf (rate, hz, q, g); break;
        case 7:
        case 8: c = C::makePeakFilter (rate, hz, q, g); break;
        default: c = C::makeLowPass (rate, hz, q); break;
    }
    const double a0 = c[3];
    return { c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0 };
}

void AutoFilterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const double rate = getSampleRate();
    if (n <= 0 || rate <= 0.0)
        return;

    const float db = ParameterSetup::valueOf (*params[gainIndex]);
    smoothedFrequency.setTargetValue (juce::jlimit (20.0f, 20000.0f, ParameterSetup::valueOf (*params[freqIndex])));
    smoothedQ.setTargetValue (juce::jlimit (0.01f, 20.0f, ParameterSetup::valueOf (*params[resIndex])));
    smoothedGain.setTargetValue (juce::jlimit (0.001f, 100.0f, db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f));

    const bool gliding = smoothedFrequency.isSmoothing() || smoothedQ.isSmoothing() || smoothedGain.isSmoothing();
    if (gliding || designDirty.exchange (false) || designedType != filterType.load() || designedOrder != order.load())
    {
        smoothedFrequency.skip (n);
        smoothedQ.skip (n);
        smoothedGain.skip (n);
        coefficients = design (rate, smoothedFrequency.getCurrentValue(), smoothedQ.getCurrentValue(), smoothedGain.getCurrentValue());
        designedType = filterType.load();
        designedOrder = order.load();
    }

    const int stages = juce::jlimit (1, maxStages, designedOrder);
    const auto k = coefficients;
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int s = 0; s < stages; ++s)
        {
            auto& z = state[(size_t) c][(size_t) s];
            for (int i = 0; i < n; ++i)
            {
                const double in = x[i];
                const double out = k.b0 * in + z[0];
                z[0] = k.b1 * in - k.a1 * out + z[1];
                z[1] = k.b2 * in - k.a2 * out;
                x[i] = (float) out;
            }
        }
    }
}

double AutoFilterProcessor::getMagnitudeForFrequency (double hz) const
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto k = design (rate, ParameterSetup::valueOf (*params[freqIndex]), ParameterSetup::valueOf (*params[resIndex]),
                           std::pow (10.0, ParameterSetup::valueOf (*params[gainIndex]) / 20.0));
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    const auto h = (k.b0 + k.b1 * z + k.b2 * z * z) / (1.0 + k.a1 * z + k.a2 * z * z);
    return std::pow (std::abs (h), (double) juce::jlimit (1, maxStages, order.load()));
}

juce::Component* AutoFilterProcessor::createNativeUI() { return new FilterGraph (this); }

void AutoFilterProcessor::saveScene (juce::ValueTree tree)
{
    tree.setProperty ("filterType", filterType.load(), nullptr);
    tree.setProperty ("order", order.load(), nullptr);
}

void AutoFilterProcessor::loadScene (juce::ValueTree tree)
{
    filterType = juce::jlimit (1, 8, (int) tree.getProperty ("filterType", 1));
    order = juce::jlimit (1, maxStages, (int) tree.getProperty ("order", 1));
    rebuildFilter();
}
