#include "effects/eq/Vocoder.h"
#include "effects/eq/VocoderUI.h"
#include "parameters/ParameterSetup.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr float silentBin = 1.0e-5f;

float wrapPhase (double x) noexcept { return (float) (x - twoPi * std::floor (x / twoPi + 0.5)); }
}   // namespace

Vocoder::Vocoder()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    analyser.loadDefaultPreset = false;

    params.add (new MidiParam (mixParam.id.isNotEmpty() ? mixParam.id : juce::String ("invalid"), mixParam));
    for (const char* name : { "Pitch Shift", "Pitch Shift 2" })
    {
        auto* p = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setRange (-24.0f, 24.0f);
        p->getValueObject()->getActiveProps().defaultValue = 0.5f;
        p->updateValue (0.5f, true, 0.0);
        p->setUnits ("semis");
    }
    initParams();
}

Vocoder::~Vocoder() { stopBackgroundWork(); }

const juce::String Vocoder::getName() const { return "Vocoder"; }

juce::Component* Vocoder::createNativeUI() { return new VocoderUI (this); }

void Vocoder::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &analyser }); }

void Vocoder::parameterValueChanged (int, float)
{
    if (sharedData->currentSampleRate.load() != 0.0)
        sendChangeMessage();
}

void Vocoder::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    analyser.prepareToPlay (sampleRate, blockSize);
    fftSize = fftSizeFor (blockSize);
    analyser.setResolution (fftSize);
    hop = fftSize / 4;
    hopFill = 0;

    for (auto* a : { &analysisFrame, &magnitude, &trueBin, &lastPhase, &shiftedMagnitude, &shiftedBin, &synthesisPhase, &synthesisGrain, &overlap })
        a->assign ((size_t) fftSize, 0.0f);
    outputHop.assign ((size_t) hop, 0.0f);
    work.assign ((size_t) (2 * fftSize), 0.0f);
    spectrum.assign ((size_t) fftSize, {});
    shiftedSpectrum.assign ((size_t) fftSize, {});

    // The frame begins two hops before the hop that completes it, and its sample i is heard i
    // samples after that hop: every input sample leaves two hops after it came in.
    setLatencySamples (2 * hop);
}

void Vocoder::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || hop <= 0 || buffer.getNumChannels() == 0)
        return;

    // The right input is never read: the effect is mono in, the same signal out on both sides.
    float* left = buffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const float in = left[i];
        left[i] = outputHop[(size_t) hopFill];
        analysisFrame[(size_t) (hop + hopFill)] = in;
        if (++hopFill == hop)
        {
            runHop();
            hopFill = 0;
        }
    }
    for (int c = 1; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, buffer, 0, 0, n);
}

void Vocoder::runHop() noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int size = fftSize;
    const auto& window = analyser.window;
    if (analyser.engine == nullptr || window.size() != size || analyser.engine->getSize() != size)
        return;

    // Window the two hops with a Hann window of their length; the second half stays 0.
    std::fill (work.begin(), work.end(), 0.0f);
    for (int i = 0; i < size / 2; ++i)
        work[(size_t) i] = analysisFrame[(size_t) i] * window.getUnchecked (2 * i);
    std::copy (analysisFrame.begin() + hop, analysisFrame.begin() + 2 * hop, analysisFrame.begin());

    analyser.engine->performRealOnlyForwardTransform (work.data(), true);
    for (int k = 0; k <= size / 2; ++k)
        spectrum[(size_t) k] = { work[(size_t) (2 * k)], work[(size_t) (2 * k + 1)] };

    if (spectrumIsFinite())
    {
        analyse ((float) std::pow (2.0, (double) ParameterSetup::valueOf (*params[shiftIndex]) / 12.0));
        resynthesise();

        std::fill (work.begin(), work.end(), 0.0f);
        for (int k = 0; k < size / 2; ++k)
        {
            work[(size_t) (2 * k)] = shiftedSpectrum[(size_t) k].real();
            work[(size_t) (2 * k + 1)] = shiftedSpectrum[(size_t) k].imag();
        }
        analyser.engine->performRealOnlyInverseTransform (work.data());

        for (int i = 0; i < size; ++i)
            overlap[(size_t) i] += work[(size_t) i] * window.getUnchecked (i);
    }
    else
    {
        // A NaN or an infinity in the frame leaves no phase to go on from. The analysis and the
        // synthesis phases start again together, as a new instance's do, so that each synthesis
        // phase follows its bin's input phase again. Restarting the synthesis phases alone would
        // leave every bin off by a phase of its own for good: the overlapping frames then partly
        // cancel, and the output stays several dB down long after the bad samples have passed.
        std::fill (lastPhase.begin(), lastPhase.end(), 0.0f);
        std::fill (synthesisPhase.begin(), synthesisPhase.end(), 0.0f);
    }

    std::copy (overlap.begin(), overlap.begin() + hop, outputHop.begin());
    std::copy (overlap.begin() + hop, overlap.end(), overlap.begin());
    std::fill (overlap.end() - hop, overlap.end(), 0.0f);
}

bool Vocoder::spectrumIsFinite() const noexcept
{
    for (int k = 0; k <= fftSize / 2; ++k)
        if (! std::isfinite (spectrum[(size_t) k].real()) || ! std::isfinite (spectrum[(size_t) k].imag()))
            return false;
    return true;
}

void Vocoder::analyse (float ratio) noexcept
{
    const int size = fftSize;
    const double c = twoPi * hop / size;
    for (int k = 0; k < size / 2; ++k)
    {
        const auto s = spectrum[(size_t) k];
        const float m = std::hypot (s.real(), s.imag());
        if (m < silentBin)
        {
            magnitude[(size_t) k] = m;
            trueBin[(size_t) k] = (float) k;
            lastPhase[(size_t) k] = 0.0f;
            continue;
        }
        const float phi = std::atan2 (s.imag(), s.real());
        const float delta = wrapPhase ((double) phi - lastPhase[(size_t) k] - k * c);
        trueBin[(size_t) k] = (float) k + delta * (float) size / ((float) hop * (float) twoPi);
        magnitude[(size_t) k] = m;
        lastPhase[(size_t) k] = phi;
    }

    std::fill (shiftedMagnitude.begin(), shiftedMagnitude.end(), 0.0f);
    std::fill (shiftedBin.begin(), shiftedBin.end(), 0.0f);
    for (int k = 0; k < size / 2; ++k)
    {
        const auto t = (int) std::floor ((double) ((float) k * ratio) + 0.5);
        if (t >= size)
            break;
        if (t < 0)
            continue;
        shiftedMagnitude[(size_t) t] += magnitude[(size_t) k];
        if (shiftedMagnitude[(size_t) t] < silentBin)
            synthesisPhase[(size_t) t] = 0.0f;
        shiftedBin[(size_t) t] = trueBin[(size_t) k] * ratio;
    }
}

void Vocoder::resynthesise() noexcept
{
    const int size = fftSize;
    const double c = twoPi * hop / size;
    std::fill (shiftedSpectrum.begin(), shiftedSpectrum.end(), std::complex<float> {});
    for (int k = 0; k < size / 2; ++k)
    {
        const double a = synthesisPhase[(size_t) k] + k * c + (shiftedBin[(size_t) k] - k) * c;
        float theta = wrapPhase (a);
        // Bins of samples near the float range can still add up to infinity: such a bin is left
        // out rather than carry a phase that would stay NaN from hop to hop.
        const float m = shiftedMagnitude[(size_t) k];
        if (m == 0.0f || ! std::isfinite (m) || ! std::isfinite (theta))
            theta = 0.0f;
        else
            shiftedSpectrum[(size_t) k] = std::polar (m, theta);
        synthesisPhase[(size_t) k] = theta;
    }
}
