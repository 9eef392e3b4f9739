/*
 * Builds the crusher's parameters and runs its audio path. Each block is copied into crushBuffer,
 * crushed and held there, joined by noise that was made in noiseBuffer and passed through
 * noiseFilter, then widened, tapped for the scope and copied back. prepareToPlay_internal has to
 * run first, since it sizes the storage that the audio thread then uses without allocating. The
 * constructor appends parameters in the order of the Index enum, and every later lookup relies on
 * that order. Loading a scene restores the filter, then sets ranges and LFO depth again.
 */
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/distortion/BitCrusherUI.h"
#include "effects/distortion/EmbeddedEffects.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

#include <cmath>

namespace
{
/** Range, skew, whole numbers and values of one of the crusher's own parameters. */
struct Declared
{
    const char* name;
    const char* learnName;
    const char* units;
    float start, end, skew;
    bool wholeNumbers;
    // Set as the starting value after conversion to normalised form; defaultValue is stored
    // separately and need not match it.
    float initial;        // user units
    float defaultValue;   // normalised
};

// Rows follow the Index enum from noiseIndex to spreadIndex, so a row moved here must move there
// too. The skew shapes the control's travel: for "Bits", 8 lies 6/22 of the way up, and 0.2727 to
// the power 0.533 is about 0.5, the middle.
constexpr Declared ownParams[] = {
    { "Noise", "Noise", "dB", -100.0f, 0.0f, 1.79729f, false, -60.0f, 0.5f },
    // Eight bits, the declared default: a new crusher below the 2..24 range would output silence.
    { "Bits", "Bits", "", 2.0f, 24.0f, 0.5334844f, true, 8.0f, 0.5f },
    { "Rate Reduction", "Rate Redux", "", 1.0f, 200.0f, 0.2238789f, true, 1.0f, 0.0f },
    { "Noise Mode", "Noise Mode", "", 0.0f, 1.0f, 1.0f, true, 1.0f, 1.0f },
    { "Spread", "Spread", "%", 0.0f, 200.0f, 1.0f, false, 150.0f, 0.0f },
};

void setBoundsKeepingValue (MidiParam& p, float start, float end)
{
    auto& props = p.getValueObject()->getActiveProps();
    props.fullRange.start = props.currentRange.start = start;
    props.fullRange.end = props.currentRange.end = end;
    p.setRange (start, end);
}
}   // namespace

BitCrusherProcessor::BitCrusherProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;

    auto* enabled = params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : "invalid", enabledParam));
    enabled->setName ("Enabled");
    auto* mix = params.add (new MidiParam (mixParam.id, mixParam));
    mix->setName ("Mix");
    mix->getValueObject()->getActiveProps().defaultValue = 0.5f;

    // Enabled and mix already hold indices 0 and 1, so these rows land on 2 to 6.
    for (const auto& d : ownParams)
    {
        auto* p = params.add (new MidiParam (d.name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setName (d.learnName);
        p->setUnits (d.units);
        if (d.wholeNumbers)
            ParameterSetup::makeWholeNumbers (*p);
        if (juce::String (d.name) == "Spread")
            p->setRange (d.start, d.end);
        else
            setBoundsKeepingValue (*p, d.start, d.end);
        auto& props = p->getValueObject()->getActiveProps();
        // Bounds and skew are both in place before toNormalised turns the initial value from user
        // units into a normalised one.
        props.fullRange.skew = d.skew;
        p->updateValue (p->toNormalised (d.initial), false, 0.0);
        props.defaultValue = d.defaultValue;
    }
    params[noiseModeIndex]->midiButtonMode = 1;

    // The filter's own controls follow, starting at filterEnabledIndex. Their order inside the
    // filter has to match this class's enum up to lfoPhaseIndex.
    for (int j = 0; j <= AutoFilterProcessor::lfoPhaseIndex; ++j)
    {
        auto* inner = noiseFilter.getControlParameter (j);
        const auto name = "Filter " + inner->getName (100);
        params.add (new MidiParam (name, *inner))->setName (name);
    }

    // Needs the cutoff parameter that the loop above has just added.
    setLfoDepth();
    if (auto* lfo = getFilterLfo())
    {
        lfo->fixedType = true;
        params[lfoFreqIndex]->linkToParam (&lfo->frequency, true);
        params[lfoAmpIndex]->linkToParam (&lfo->amplitude, true);
        params[lfoSkewIndex]->linkToParam (&lfo->skew, true);
        params[lfoPhaseIndex]->linkToParam (&lfo->phase, true);
    }
    addParamGroup (filterMixIndex, lfoPhaseIndex, "Filter");

    // The filter's own enable and mix switches act through the base's dry/wet path.
    noiseFilter.usesBaseMix = true;
    noiseFilter.loadDefaultPreset = false;
    noiseBuffer.clear();
    crushBuffer.clear();
    scopeLeft = new LockFreeQueue();
    scopeRight = new LockFreeQueue();
    scopeLeft->setTotalSize (1000);
    scopeRight->setTotalSize (1000);

    usesBaseMix = true;
    initParams();
}

// Runs in this destructor's body, while the filter, buffers and queues still exist; members are
// destroyed only after it.
BitCrusherProcessor::~BitCrusherProcessor() { stopBackgroundWork(); }

const juce::String BitCrusherProcessor::getName() const { return "BitCrusher"; }

WaveGenAutomator* BitCrusherProcessor::getFilterLfo()
{
    // The cast gives null when there is no modulator or it is of another type, so callers test the
    // result.
    return dynamic_cast<WaveGenAutomator*> (getOrCreateModFor (AutoMod::lfoMod, params[filterFreqIndex]).get());
}

void BitCrusherProcessor::setLfoDepth()
{
    // Depths are stored by the modulator's position in mods, so the LFO is found by pointer and
    // that slot of the cutoff is set to 0.5.
    auto mod = getOrCreateModFor (AutoMod::lfoMod, params[filterFreqIndex]);
    for (int i = 0; i < mods.size(); ++i)
        if (mod != nullptr && mods.getMod (i).get() == mod.get())
            params[filterFreqIndex]->getValueObject()->mod_scalars.set (i, 0.5f);
}

void BitCrusherProcessor::setPlayHead (juce::AudioPlayHead* head) { keepPlayHead (head, { &noiseFilter }); }

void BitCrusherProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // At least 1, which leaves 0 to mean "never prepared" in processBlock_internal.
    preparedBlock = juce::jmax (1, blockSize);
    noiseFilter.prepareToPlay (sampleRate, preparedBlock);
    EmbeddedEffects::startAtSettledLevels ({ &noiseFilter, this });
    noiseBuffer.setSize (2, preparedBlock, false, true, false);
    crushBuffer.setSize (2, preparedBlock, false, true, false);
    noiseBuffer.clear();
    crushBuffer.clear();
    // One more than the block, because fillGaussian writes in pairs: 511 samples fill 512 places.
    noiseSamples.assign ((size_t) preparedBlock + 1, 0.0f);
}

//==============================================================================
void BitCrusherProcessor::crush (float* x, int n, float bits) noexcept
{
    // fmod keeps the sign of x, so the subtraction moves towards zero. With 2 bits the step is
    // 0.25, and 0.6 becomes 0.5 while -0.6 becomes -0.5.
    const float step = 1.0f / std::exp2 (bits);
    for (int i = 0; i < n; ++i)
        x[i] -= std::fmod (x[i], step);
}

void BitCrusherProcessor::holdGroups (float* x, int n, int hold) noexcept
{
    // A hold of 1 changes nothing, and a hold of 0 would keep the loop below from ever advancing.
    if (hold < 2)
        return;
    // With n 5 and hold 3, sample 0 is copied to 1 and 2, and sample 3 to 4; jmin cuts the last
    // group short at n.
    for (int start = 0; start < n; start += hold)
        for (int i = start + 1; i < juce::jmin (n, start + hold); ++i)
            x[i] = x[start];
}

void BitCrusherProcessor::spread (float* left, float* right, int n, float w) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Both are taken before either output is written. For left 1 and right 0, m is 0.5 and d
        // is -0.5, so w 2 gives 1.5 and -0.5.
        const float m = (left[i] + right[i]) * 0.5f;
        const float d = (right[i] - left[i]) * 0.5f;
        left[i] = m - w * d;
        right[i] = m + w * d;
    }
}

void BitCrusherProcessor::fillGaussian (int n) noexcept
{
    // Box-Muller: one logarithm, root, sine and cosine per pair of values.
    auto* out = noiseSamples.data();
    for (int i = 0; i < n; i += 2)
    {
        float u1, u2;
        // Draws again when u1 is zero or nearly so, since the logarithm of zero would make rho
        // infinite.
        do
        {
            u1 = random.nextFloat();
            u2 = random.nextFloat();
        } while (u1 <= std::numeric_limits<float>::min());
        // For example, u1 0.5 and u2 0.25 give rho 1.177 and a quarter turn, so the pair is about
        // 0 and 1.177.
        const float rho = std::sqrt (-2.0f * std::log (u1));
        const float theta = juce::MathConstants<float>::twoPi * u2;
        out[i] = rho * std::cos (theta);
        out[i + 1] = rho * std::sin (theta);   // storage holds one more than the block
    }
}

void BitCrusherProcessor::makeNoise (int n, float gain, bool followSignal) noexcept
{
    // A view of noiseBuffer's storage, n samples long. It is cleared first because addFrom
    // accumulates.
    juce::AudioBuffer<float> noise (noiseBuffer.getArrayOfWritePointers(), 2, n);
    noise.clear();
    const auto* left = crushBuffer.getReadPointer (0);
    for (int c = 0; c < 2; ++c)
    {
        // Drawn anew for each channel, so the two noises differ; when following, both are scaled
        // by the crushed left channel.
        fillGaussian (n);
        noise.addFrom (c, 0, noiseSamples.data(), n, juce::jlimit (0.0f, 1.0f, gain));
        if (followSignal)
            juce::FloatVectorOperations::multiply (noise.getWritePointer (c), left, n);
    }
}

void BitCrusherProcessor::feedScope (int n) noexcept
{
    // floor((n - p) / 10) samples from the phase on; the phase moves by the block's length.
    const int p = scopePhase;
    // The guard gives 0 when fewer than ten samples remain after p. Otherwise the last index read
    // is at most n - 10, inside the block.
    const int count = n - p >= scopeDecimation ? (n - p) / scopeDecimation : 0;
    for (int k = 0; k < count; ++k)
    {
        const int i = p + scopeDecimation * k;
        scopeLeft->writeTo (crushBuffer.getReadPointer (0, i), 1);
        scopeRight->writeTo (crushBuffer.getReadPointer (1, i), 1);
    }
    scopePhase = (p + n) % scopeDecimation;
}

void BitCrusherProcessor::processBlock_internal (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Never more than the prepared storage holds; samples of a longer block beyond that stay as
    // they came.
    const int n = juce::jmin (block.getNumSamples(), preparedBlock);
    if (sharedData->currentSampleRate.load() <= 0.0 || getSampleRate() <= 0.0 || preparedBlock == 0 || n < 1
        || block.getNumChannels() < 1)
        return;

    // Step 1: the working copy.
    crushBuffer.copyFrom (0, 0, block, 0, 0, n);
    // A mono block feeds its one channel to both working channels, and only the left result is
    // written back.
    crushBuffer.copyFrom (1, 0, block, block.getNumChannels() > 1 ? 1 : 0, 0, n);

    // Step 2: the parameters.
    const float noiseDb = ParameterSetup::valueOf (*params[noiseIndex]);
    // The bottom of the range, -100 dB, is full silence rather than a tiny gain; -60 dB gives
    // 0.001 and 0 dB gives 1.
    const float gain = noiseDb > -100.0f ? std::pow (10.0f, noiseDb / 20.0f) : 0.0f;
    const float bits = juce::jlimit (1.0f, 32.0f, ParameterSetup::valueOf (*params[bitsIndex]));
    const int hold = (int) ParameterSetup::valueOf (*params[rateIndex]);

    // Step 3: crush and hold.
    for (int c = 0; c < 2; ++c)
    {
        crush (crushBuffer.getWritePointer (c), n, bits);
        holdGroups (crushBuffer.getWritePointer (c), n, hold);
    }

    // Step 4: noise, through the filter, onto the crushed signal.
    makeNoise (n, gain, ParameterSetup::valueOf (*params[noiseModeIndex]) != 0.0f);
    // Looks onto the same storage that makeNoise filled, so the filter works in place on exactly n
    // samples.
    juce::AudioBuffer<float> noise (noiseBuffer.getArrayOfWritePointers(), 2, n);
    noiseFilter.processBlock (noise, midi);
    for (int c = 0; c < 2; ++c)
        crushBuffer.addFrom (c, 0, noise, c, 0, n);

    // Step 5: width, scope, output.
    // The host-visible normalised value, inverted with the parameter: 100 % is 0.5.
    const float w = 2.0f * params[spreadIndex]->getValue();
    // The noise is already mixed in, so the width acts on it too, and the scope gets the widened
    // signal.
    spread (crushBuffer.getWritePointer (0), crushBuffer.getWritePointer (1), n, w);
    feedScope (n);

    block.copyFrom (0, 0, crushBuffer, 0, 0, n);
    if (block.getNumChannels() > 1)
        block.copyFrom (1, 0, crushBuffer, 1, 0, n);
}

//==============================================================================
juce::Component* BitCrusherProcessor::createNativeUI() { return new BitCrusherUI (*this); }

void BitCrusherProcessor::saveScene (juce::ValueTree scene)
{
    // ValueTree copies share one node, so a child created here also appears in the caller's tree.
    auto child = scene.getOrCreateChildWithName ("filter", nullptr);
    noiseFilter.saveToTree (child);
}

void BitCrusherProcessor::imposeRanges()
{
    // These bounds repeat those in ownParams, so change both together.
    setBoundsKeepingValue (*params[bitsIndex], 2.0f, 24.0f);
    setBoundsKeepingValue (*params[rateIndex], 1.0f, 200.0f);
}

void BitCrusherProcessor::loadScene (juce::ValueTree scene)
{
    auto child = scene.getOrCreateChildWithName ("filter", nullptr);
    noiseFilter.loadFromTree (child);
    // Follows the filter's load, so the ranges and the LFO depth set here are the last ones
    // written before listeners are told.
    imposeRanges();
    setLfoDepth();
    sendChangeMessage();
}
