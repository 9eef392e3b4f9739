/*
 * Splits the signal into four bands with six low-pass and high-pass filters, scales each band by
 * its gain and sums them. prepareToPlay_internal() designs the filters and must come first, since
 * processBlock_internal() does nothing until then. A block to be filtered goes through
 * processAtOnce() if it can and otherwise through bank; both take their gain ramps from
 * stepGain(). A moved gain only marks the curve stale, and refreshReponseCurveIfStale() rebuilds
 * it later, so that work stays out of the audio block.
 */
#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/eq/MultiBandEQKernel.h"
#include "effects/eq/MultiBandEQ_UI.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"

namespace
{
/** Filters of each band in the order they run: indices into the six filters, -1 for none. */
constexpr int bandFilters[4][2] = { { 0, -1 }, { 1, 2 }, { 3, 4 }, { 5, -1 } };
constexpr float butterworthQ = 0.70710677f;
}   // namespace

MultiBandEQProcessor::MultiBandEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = multiBandType;
    // Order matters: this is parameter 0 and the four gains follow as 1 to 4, which gainOf()
    // relies on.
    params.add (new MidiParam (mixParam.id, mixParam));
    for (const char* name : { "Low", "Mid", "Mid Hi", "Hi" })
    {
        auto* gain = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        // 0 dB lies 80 / 86 = 0.930 of the way from -80 to 6; the exponent, about 9.58, is the
        // power that takes 0.930 to 0.5.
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
    // Low pass for 0, 1 and 3, high pass for the rest, to match bandFilters: band 1 runs low pass
    // 1, then high pass 2.
    for (int i = 0; i < (int) filters.size(); ++i)
        filters[(size_t) i].filterType = (i == 0 || i == 1 || i == 3) ? FilterBand::lowPass : FilterBand::highPass;
    loadDefaultPreset = false;
    initParams();
}

MultiBandEQProcessor::~MultiBandEQProcessor() { stopBackgroundWork(); }

const juce::String MultiBandEQProcessor::getName() const { return "MultiBand EQ"; }

juce::Component* MultiBandEQProcessor::createNativeUI() { return new MultiBandEQ_UI (this); }

void MultiBandEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &analyser }); }

// Takes the points at 1/4, 1/2 and 3/4 of AudioSpectrumMel's range and converts each from mel to
// Hz; x = 2595, for example, gives 700 * (10 - 1) = 6300.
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

// band runs from 0 to 3 and is not checked. 20 dB make a factor of ten: 6 dB gives about 2, and
// -80 dB gives 0.0001, not zero.
float MultiBandEQProcessor::gainOf (int band) const noexcept
{
    const float db = ParameterSetup::valueOf (*params.getUnchecked (band + 1));
    return std::pow (10.0f, db / 20.0f);
}

void MultiBandEQProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    const auto f = crossoverFrequencies();
    // Indexed like filters. Neighbouring bands meet at one frequency: low pass 0 ends band 0 at
    // f[0], where high pass 2 starts band 1.
    const float at[6] = { f[0], f[1], f[0], f[2], f[1], f[2] };
    for (size_t i = 0; i < filters.size(); ++i)
    {
        filters[i].order = 2;
        filters[i].rebuildFilterCascades ((float) sampleRate, at[i], butterworthQ, 1.0f);
    }
    for (int b = 0; b < numBands; ++b)
    {
        // A ramp of 10 ms, 441 samples at 44.1 kHz; setting current and target alike keeps the
        // first block from fading in.
        gains[(size_t) b].reset ((int) (0.01 * sampleRate));
        gains[(size_t) b].setCurrentAndTargetValue (gainOf (b));
    }
    bank.prepare (blockSize);
    preparedBlock = juce::jmax (1, blockSize);
    analyser.prepareToPlay (sampleRate, blockSize);
    refreshReponseCurve();
    prepared = true;
}

void MultiBandEQProcessor::refreshReponseCurve()
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : sharedData->currentSampleRate.load();
    std::array<float, curvePoints> curve {};
    std::array<FilterBand::Design, 6> designs;
    std::array<bool, 6> designed {};
    // The curve is computed from copies of the designs. A filter without a design, or switched
    // off, counts as a factor of 1 below.
    for (size_t i = 0; i < filters.size(); ++i)
        designed[i] = filters[i].copyDesign (designs[i]) && filters[i].enabled.load();

    for (int i = 0; i < curvePoints && rate > 0.0; ++i)
    {
        const double hz = AudioSpectrumMel.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, (float) (i + 1) / (float) curvePoints));
        double total = 0.0;
        for (int b = 0; b < numBands; ++b)
        {
            double m = 1.0;
            for (int k : bandFilters[b])
                if (k >= 0 && designed[(size_t) k])
                    m *= FilterBand::magnitudeAt (designs[(size_t) k], hz, filters[(size_t) k].stagesInUse());
            total += m * gainOf (b);
        }
        curve[(size_t) i] = (float) total;
    }
    curveStale = false;
    // The curve is built in a local first, so the lock is held just for the copy.
    const juce::ScopedLock sl (curveLock);
    responseCurve = curve;
}

bool MultiBandEQProcessor::refreshReponseCurveIfStale()
{
    if (! curveStale.load())
        return false;
    refreshReponseCurve();
    return true;
}

void MultiBandEQProcessor::resetFilters() noexcept
{
    for (auto& f : filters)
        f.clearState();
}

// Call once per band and block: skip(n) moves the ramp on, so a second call would lose n samples.
// changed is raised but not lowered here, so one moved band is enough to mark the block.
void MultiBandEQProcessor::stepGain (int band, int n, float& g0, float& g1, bool& changed) noexcept
{
    auto& gain = gains[(size_t) band];
    const float target = gainOf (band);
    changed = changed || target != gain.getTargetValue();
    gain.setTargetValue (target);
    g0 = gain.getCurrentValue();
    gain.skip (n);
    g1 = gain.getCurrentValue();
    // At or below 1e-8, which is -160 dB, the gain is taken as exactly zero.
    if (std::abs (g0) <= 1.0e-8f)
        g0 = 0.0f;
    if (std::abs (g1) <= 1.0e-8f)
        g1 = 0.0f;
}

// Each refusal comes before the first stepGain(), so the fallback finds the ramps unmoved. The
// second slot of bands 0 and 3 stays null, which the kernel treats as a pass-through.
bool MultiBandEQProcessor::processAtOnce (juce::AudioBuffer<float>& buffer, bool& changed) noexcept
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n > preparedBlock || n > FilterBand::workSamples)
        return false;
    MultiBandEQKernel::Band bands[numBands] {};
    for (int b = 0; b < numBands; ++b)
        for (int j = 0; j < 2; ++j)
            if (const int k = bandFilters[b][j]; k >= 0
                && filters[(size_t) k].steadyCascade (bands[b].k[j], bands[b].state[j]) != MultiBandEQKernel::stagesPerFilter)
                return false;
    for (int b = 0; b < numBands; ++b)
        stepGain (b, n, bands[b].g0, bands[b].g1, changed);
    MultiBandEQKernel::process (bands, buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(), n);
    return true;
}

void MultiBandEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! prepared || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
    {
        analyser.processBlock_internal (buffer, midi);
        return;
    }
    bool changed = false;
    // A stereo block with settled crossovers runs every band in one loop; otherwise (a mono block
    // is split and summed on channel 0 alone) band by band, each filter in turn.
    if (! processAtOnce (buffer, changed))
        bank.process (
            buffer, numBands, 1,
            [this, &changed] (int b, int n, float& g0, float& g1) {
                stepGain (b, n, g0, g1, changed);
                return true;
            },
            [this] (int b, int, const bool*, const juce::AudioBuffer<float>& piece, juce::AudioBuffer<float>* outputs) {
                auto& band = outputs[0];
                // The filters work in place, so each band gets its own copy and piece stays intact
                // for the next one.
                for (int c = 0; c < band.getNumChannels(); ++c)
                    band.copyFrom (c, 0, piece, c, 0, piece.getNumSamples());
                for (int k : bandFilters[b])
                    if (k >= 0)
                        filters[(size_t) k].process (band);
            });
    if (changed)
        curveStale = true;
    // The analyser's own hook only reads the block; its strips would fade the audio in.
    analyser.processBlock_internal (buffer, midi);
}
