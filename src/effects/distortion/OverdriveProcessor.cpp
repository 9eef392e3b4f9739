/*
 * Drives a signal through a pre-gain, a power-law bend and four parallel harmonic shapers, then
 * through an embedded equaliser and compressor to a post-gain. Each block is worked on in
 * mainBuffer and copied back at the end; harmonicsSum gathers the shapers' output. Preparation has
 * to come first, since it sizes both buffers and sets up the shapers and embedded effects. The
 * bend runs on vectors of two, four or eight samples, all from one template.
 */
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/EmbeddedEffects.h"
#include "effects/distortion/OverdriveUI.h"
#include "parameters/ParameterSetup.h"

#include "effects/VectorWidth.h"

#include <cmath>
#include <cstring>

OverdriveProcessor::OverdriveProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    // Off until the user, a preset or the host turns it on; the editor frame's switch shows it.
    enabledParam.updateValue (0.0f, false, 0.0);
    pluginType = typeCode;

    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam))->getValueObject()->getActiveProps().defaultValue = 1.0f;

    auto* pre = params.add (new MidiParam ("Pre Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    pre->setName ("Pre Gain");
    // This looks the parameter up in params, so it can only follow the add above.
    configurePreGain();
    pre->setParamValue (0.0f);

    auto* fattenParam = params.add (new MidiParam ("Fatten", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*fattenParam, "Fatten", "%", 0.0f, 100.0f, ParameterSetup::skewForCentre (0.0f, 100.0f, 25.0f), 0.0f);
    fattenParam->setParamValue (0.0f);

    // These four stay adjacent and in this order: addHarmonics reads shaper k's amount at
    // distBIndex + k, and shaper k has order k + 2.
    for (const char* name : { "Dist B", "Dist C", "Dist D", "Dist E" })
    {
        auto* d = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*d, name, "%", 0.0f, 100.0f, 1.0f, 0.0f);
        d->setParamValue (0.0f);
    }

    // The band knobs, like the two compressor knobs below, are built on the inner effect's own
    // parameter, which is why processing never hands their values on.
    const std::pair<int, const char*> bands[] = { { 1, "Lo" }, { 2, "Mid" }, { 3, "Mid-Hi" }, { 4, "Hi" } };
    for (const auto& [index, learnName] : bands)
    {
        auto* inner = equaliser.getMidiParam (index);
        params.add (new MidiParam (inner->getName (100), *inner))->setName (learnName);
    }
    for (auto index : { CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex })
    {
        auto& inner = compressor.param (index);
        params.add (new MidiParam (inner.getName (100), inner))->setName (inner.getName (100));
    }

    auto* post = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*post, "Post Gain", "dB", 0.0f, 24.0f, 1.0f, 0.0f);
    post->setParamValue (0.0f);

    // Orders 2 upwards, as the shapers give no output below 2. Done here because setOrder rewrites
    // weights and memories that a running block reads.
    for (int k = 0; k < numShapers; ++k)
        shapers[(size_t) k].setOrder (k + 2);

    EmbeddedEffects::setUpCompressor (compressor, false);
    equaliser.loadDefaultPreset = false;

    usesBaseMix = true;
    initParams();
}

// Called while the embedded effects and buffers still exist; they are gone by the time the base
// class is destroyed.
OverdriveProcessor::~OverdriveProcessor() { stopBackgroundWork(); }

const juce::String OverdriveProcessor::getName() const { return "Overdrive 5"; }

// The bottom of the range, -100 dB, is made true silence where the power would leave 0.00001. 0 dB
// gives 1 and 24 dB about 15.8.
float OverdriveProcessor::preGainOf (double db) noexcept { return db <= -100.0 ? 0.0f : (float) std::pow (10.0, 0.05 * db); }
float OverdriveProcessor::postGainOf (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db); }

void OverdriveProcessor::configurePreGain()
{
    auto& pre = *params[preGainIndex];
    pre.setUnits ("dB");
    ParameterSetup::setBothRanges (pre, -100.0f, 24.0f);
    auto& props = pre.getValueObject()->getActiveProps();
    // The full and the current range get the same skew, with 0 dB as its centre, so that they map
    // the knob alike.
    props.fullRange.skew = props.currentRange.skew = ParameterSetup::skewForCentre (-100.0f, 24.0f, 0.0f);
    props.fullRange.symmetricSkew = props.currentRange.symmetricSkew = false;
    props.defaultValue = preGainDefault;
}

void OverdriveProcessor::setPlayHead (juce::AudioPlayHead* head) { keepPlayHead (head, { &compressor, &equaliser }); }

void OverdriveProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedBlock = juce::jmax (1, blockSize);
    for (auto* b : { &harmonicsSum, &mainBuffer })
    {
        b->setSize (2, preparedBlock, false, true, false);
        b->clear();
    }
    for (auto& s : shapers)
        s.prepare (preparedBlock);
    compressor.prepareToPlay (sampleRate, preparedBlock);
    equaliser.prepareToPlay (sampleRate, preparedBlock);
    // Follows the two prepareToPlay calls because it expects prepared effects.
    EmbeddedEffects::startAtSettledLevels ({ &compressor, &equaliser, this });
    // Both glides begin at the gains the knobs show now.
    KnobGlide::start (preGain, sampleRate, preGainOf (ParameterSetup::valueOf (*params[preGainIndex])));
    KnobGlide::start (postGain, sampleRate, postGainOf (ParameterSetup::valueOf (*params[postGainIndex])));
}

//==============================================================================
namespace
{
/** W doubles side by side, their bits as integers, and W floats; one source serves every width. */
template <int W>
struct FattenLanes
{
    // vector_size counts bytes: for W = 2 the doubles take 16 and the floats 8. Equal lane counts
    // are what __builtin_convertvector needs.
    typedef double real __attribute__ ((vector_size (W * sizeof (double))));
    typedef long long bits __attribute__ ((vector_size (W * sizeof (double))));
    typedef float narrow __attribute__ ((vector_size (W * sizeof (float))));
    typedef int narrowBits __attribute__ ((vector_size (W * sizeof (float))));
};

/** |x|^e with the sign of x, on W samples: 2^(e log2 |x|) in double precision, whose error
    (about 1e-13) stays far below a float's step, so the result is powf's but for a rare last
    bit. 0 gives 0; infinities and NaNs pass. */
template <int W>
[[gnu::always_inline]] inline typename FattenLanes<W>::narrow fattenLanes (typename FattenLanes<W>::narrow x, double exponent) noexcept
{
    using D = typename FattenLanes<W>::real;
    using I = typename FattenLanes<W>::bits;
    using F = typename FattenLanes<W>::narrow;
    using N = typename FattenLanes<W>::narrowBits;

    const D a = __builtin_convertvector (x, D);
    // A cast between vectors of equal size keeps the bits, so the mask clears just the sign;
    // conversion by value is left to __builtin_convertvector.
    const I raw = (I) a & 0x7fffffffffffffffLL;
    // |x| = 2^E m with m in [sqrt 0.5, sqrt 2): the series in t = (m - 1) / (m + 1) then
    // converges fast. Every float, subnormals included, is a normal double.
    D m = (D) ((raw & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    // The exponent field, set into the low bits of the double 2^52, reads as 2^52 plus that field.
    // Taking off 2^52 and the bias 1023 leaves E: for |x| = 8, 1026 - 1023 = 3.
    D e = (D) ((raw >> 52) | 0x4330000000000000LL) - (4503599627370496.0 + 1023.0);
    // m starts in [1, 2). Halving its upper part while adding 1 to e keeps the product: 3 goes
    // from 1.5 x 2 to 0.75 x 4. It holds |t| to about 0.172, where seven terms are enough.
    const I high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
    const D t = (m - 1.0) / (m + 1.0), t2 = t * t;
    // Horner's scheme from the highest term down: ln m = 2 (t + t^3/3 + ... + t^13/13). The 1.4427
    // below is 1 / ln 2, which makes it log2. Adding to D {} spreads a constant over the lanes.
    D series = D {} + 1.0 / 13.0;
    for (double c : { 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 })
        series = series * t2 + c;
    const D y = exponent * (e + (2.0 * 1.4426950408889634) * t * series);

    // 2^y = 2^k 2^r, k the nearest whole number (by the 1.5 x 2^52 shift), |r| <= 1/2.
    const D shifted = y + 6755399441055744.0;
    // The shift leaves k in the low bits of shifted, and subtracting it again gives k as a double.
    // The remainder times ln 2 is z, at most about 0.347 in magnitude, for the Taylor series of
    // e^z up to z^11 / 11!.
    const D z = (y - (shifted - 6755399441055744.0)) * 0.6931471805599453;
    D power = D {} + 1.0 / 39916800.0;
    for (double c : { 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0,
                      0.5, 1.0, 1.0 })
        power = power * z + c;
    // Adding k to the exponent field multiplies by 2^k; shifting left by 52 discards the rounding
    // constant's upper bits, and negative k works by two's complement. For x = 16 and exponent
    // 0.5, E = 4, y = 2, k = 2, and the result is 4.
    const F result = __builtin_convertvector ((D) ((I) power + ((I) shifted << 52)), F);

    const F magnitude = (F) ((N) x & 0x7fffffff);
    // Every lane runs the full arithmetic, which means nothing for zero, infinity or NaN, so those
    // are replaced here. A NaN fails both comparisons and comes back as x.
    const N ordinary = (magnitude > 0.0f) & (magnitude <= 3.40282347e38f);
    const F signedResult = x < 0.0f ? -result : result;
    return ordinary ? signedResult : (magnitude == 0.0f ? F {} : x);
}

template <int W>
[[gnu::always_inline]] inline void fattenWidth (float* x, int n, float exponent) noexcept
{
    using F = typename FattenLanes<W>::narrow;
    int i = 0;
    for (; i + W <= n; i += W)
    {
        F v;
        // Copied through memcpy because x need not be aligned to the vector's size.
        std::memcpy (&v, x + i, sizeof (v));
        v = fattenLanes<W> (v, exponent);
        std::memcpy (x + i, &v, sizeof (v));
    }
    // With W = 4 and n = 10, two whole steps leave two samples. The unused lanes are zero, and
    // only the n - i floats are written back, so memory past the block stays untouched.
    if (i < n)
    {
        // The last few through the same lanes, so that every sample gets the same arithmetic.
        F v {};
        std::memcpy (&v, x + i, sizeof (float) * (size_t) (n - i));
        v = fattenLanes<W> (v, exponent);
        std::memcpy (x + i, &v, sizeof (float) * (size_t) (n - i));
    }
}

using FattenKernel = void (*) (float*, int, float) noexcept;

// Forced inlining puts the whole loop into each of these functions, so it is built under that
// function's own attributes.
void fattenTwo (float* x, int n, float exponent) noexcept { fattenWidth<2> (x, n, exponent); }

#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void fattenFour (float* x, int n, float exponent) noexcept { fattenWidth<4> (x, n, exponent); }
VARNOCK_SIXTEEN_LANES void fattenEight (float* x, int n, float exponent) noexcept { fattenWidth<8> (x, n, exponent); }
#else
// Null marks a width without a kernel, which fatten and canFattenAtWidth test for.
constexpr FattenKernel fattenFour = nullptr, fattenEight = nullptr;
#endif

/** The kernel for a register of `width` float lanes (4, 8, 16: that many halves in doubles), or null. */
FattenKernel fattenKernelFor (int width) noexcept { return VectorWidth::choose<fattenTwo, fattenFour, fattenEight> (width); }
}   // namespace

bool OverdriveProcessor::canFattenAtWidth (int width) noexcept { return fattenKernelFor (width) != nullptr; }

// Without a kernel for the width the samples stay as they were, so ask canFattenAtWidth before
// choosing one.
void OverdriveProcessor::fatten (float* x, int n, float exponent, int width) noexcept
{
    const FattenKernel kernel = fattenKernelFor (width);
    if (kernel != nullptr && n > 0)
        kernel (x, n, exponent);
}

void OverdriveProcessor::addHarmonics (int n) noexcept
{
    // Each shaper reads the fattened signal and adds its weighted harmonics straight into the
    // sum, which joins the signal only once every shaper has read it.
    const juce::AudioBuffer<float> input (mainBuffer.getArrayOfWritePointers(), 2, n);
    // Both buffers refer to prepared storage cut to n samples, so the shapers see the block's real
    // length.
    juce::AudioBuffer<float> sum (harmonicsSum.getArrayOfWritePointers(), 2, n);
    sum.clear();
    for (int k = 0; k < numShapers; ++k)
    {
        // The normalised value, 0 to 1, is the weight: at 50 % half of the shaper's output is
        // added. At 0 the shaper does not run.
        const float amount = params[distBIndex + k]->getValue();
        if (amount != 0.0f)
            shapers[(size_t) k].addShaped (input, sum, amount);
    }
    for (int c = 0; c < 2; ++c)
        mainBuffer.addFrom (c, 0, sum, c, 0, n);
}

void OverdriveProcessor::drive (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Pre-gain.
    juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
    // The gain is applied in the caller's buffer, before the copy into mainBuffer.
    KnobGlide::applyGain (preGain, preGainOf (ParameterSetup::valueOf (*params[preGainIndex])), head, head.getNumChannels());

    // A mono input fills both channels: for c = 1 the source is min (1, 0) = 0.
    for (int c = 0; c < 2; ++c)
        mainBuffer.copyFrom (c, 0, buffer, juce::jmin (c, buffer.getNumChannels() - 1), 0, n);

    // Fattening: f = 0 is the identity, 1 bends by the exponent 0.34.
    const float f = params[fattenIndex]->getValue();
    // f is the knob's normalised position, not its percentage. At f = 0.5 the exponent is 0.67,
    // which lifts 0.25 to about 0.395; 1 stays 1, and larger magnitudes shrink.
    if (f != 0.0f)
        for (int c = 0; c < 2; ++c)
            fatten (mainBuffer.getWritePointer (c), n, 1.0f - 0.66f * f);

    addHarmonics (n);
}

void OverdriveProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), preparedBlock);
    // Returning here leaves the buffer as it came in.
    if (isSwitchedOffHere() || n < 1 || buffer.getNumChannels() < 1)
        return;

    drive (buffer, n);

    juce::AudioBuffer<float> main (mainBuffer.getArrayOfWritePointers(), 2, n);
    // The equaliser comes first, so a boosted band also drives the compressor; the post-gain
    // follows both and leaves the amount of compression alone.
    equaliser.processBlock (main, midi);
    compressor.processBlock (main, midi);

    KnobGlide::applyGain (postGain, postGainOf (ParameterSetup::valueOf (*params[postGainIndex])), main, 2);

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, main, c, 0, n);
}

//==============================================================================
juce::Component* OverdriveProcessor::createNativeUI() { return new OverdriveUI (*this); }

void OverdriveProcessor::saveScene (juce::ValueTree scene)
{
    // loadScene looks for these same child names; a renamed one would load from an empty tree.
    EmbeddedEffects::saveInto (compressor, scene, "compressor");
    EmbeddedEffects::saveInto (equaliser, scene, "equaliser");
}

void OverdriveProcessor::loadScene (juce::ValueTree scene)
{
    EmbeddedEffects::loadFrom (compressor, scene, "compressor");
    EmbeddedEffects::loadFrom (equaliser, scene, "equaliser");
    configurePreGain();
}
