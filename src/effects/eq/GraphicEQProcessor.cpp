/*
 * Splits each block into bands, ramps their gains and sums them back in place.
 * prepareToPlay_internal has to run first: it sets the rate that rebuildAllBands needs and the
 * piece length without which processBlock_internal returns at once. A later "Q" change leads
 * through the deferred work to rebuildAllBands, and takePendingDesign picks up the result in a
 * block that is switched on. Gain changes need no new design, since targetGain reads the
 * parameters for each piece.
 */
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/GraphicEQUI.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"

GraphicEQProcessor::GraphicEQProcessor (int)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = graphicEQType;
    // The order of the adds matters: Mix, "Q", then the bands, as qIndex and firstBandIndex
    // expect.
    params.add (new MidiParam (mixParam.id, mixParam));

    auto* q = params.add (new MidiParam ("Q", juce::NormalisableRange<float> (0.0f, 1.0f)));
    q->setRange (0.1f, 20.0f);
    auto& qProps = q->getValueObject()->getActiveProps();
    qProps.fullRange.skew = qProps.currentRange.skew = ParameterSetup::skewForCentre (0.1f, 20.0f, 0.70710677f);
    q->setParamValue (0.70710677f);
    ParameterSetup::setDefaultFromValue (*q, 0.70710677f);

    for (int i = 0; i < numBands; ++i)
    {
        // The lowest band has no high-pass and the highest no low-pass, so 31 bands share 30
        // crossovers.
        bands.add (new EQBand (i<numBands - 1, i> 0));
        const auto hz = juce::String ((int) bandFrequency (i));
        auto* gain = params.add (new MidiParam (juce::String (i) + "Band " + hz, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*gain, "Freq " + hz, "dB", -100.0f, 20.0f, ParameterSetup::skewForCentre (-100.0f, 20.0f, 0.0f), 100.0f / 120.0f);
        gain->setParamValue (0.0f);
    }
    initParams();
    // NaN is unequal to every number, so the first targetGain call for each band converts its dB.
    lastDb.fill (std::numeric_limits<float>::quiet_NaN());
}

GraphicEQProcessor::~GraphicEQProcessor()
{
    // Done in the destructor's body, while the pending set and its lock still exist, because a
    // deferred rebuild uses them.
    stopDeferredWork();
    stopBackgroundWork();
}

const juce::String GraphicEQProcessor::getName() const { return "Graphic Equalizer"; }

juce::Component* GraphicEQProcessor::createNativeUI() { return new GraphicEQUI (this); }

float GraphicEQProcessor::bandFrequency (int band) noexcept
{
    return AudioSpectrumMel.convertFrom0to1 ((float) (band + 1) / (float) bandCount);
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &analyser }); }

void GraphicEQProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    sampleRateInt = (int) sampleRate;
    rebuildAllBands();
    analyser.prepareToPlay (sampleRate, blockSize);
    pieceLength = juce::jmax (1, blockSize);
}

void GraphicEQProcessor::parameterValueChanged (int index, float)
{
    // Only asks for the rebuild, because rebuildAllBands waits for pendingLock and this may be the
    // audio thread.
    if (index == qIndex)
        requestDeferredWork();
}

void GraphicEQProcessor::rebuildAllBands()
{
    const int rate = sampleRateInt.load();
    if (rate <= 0)
        return;
    auto* qParam = getControlParameter (qIndex);
    // The filter formulas divide by Q, so it is kept above 0; a missing parameter gives 0.01.
    const float q = juce::jlimit (0.01f, 20.0f, qParam != nullptr ? ParameterSetup::valueOf (*qParam) : 0.0f);

    Crossovers design;
    using C = juce::dsp::IIR::ArrayCoefficients<float>;
    // JUCE returns b0, b1, b2, a0, a1, a2. Dividing by a0 makes it 1, which leaves five values to
    // store.
    auto normalised = [] (const std::array<float, 6>& c) -> Stage {
        return { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
    };
    for (int i = 0; i < numBands - 1; ++i)
    {
        // Keeps the crossover below half the sample rate: at 32000 Hz the limit is 15680 Hz.
        const float hz = juce::jmin (bandFrequency (i), 0.49f * (float) rate);
        design.lowPass[(size_t) i] = normalised (C::makeLowPass ((float) rate, hz, q));
        design.highPass[(size_t) i] = normalised (C::makeHighPass ((float) rate, hz, q));
    }
    // Ten milliseconds, which is 480 samples at 48000 Hz.
    design.rampLength = (int) (rate * 0.01);

    // The design is finished before the lock is taken, so the lock is held only for the copy and
    // the audio thread's try-lock seldom fails.
    const juce::ScopedLock sl (pendingLock);
    pending = design;
    pendingSerial.fetch_add (1, std::memory_order_release);
}

void GraphicEQProcessor::takePendingDesign() noexcept
{
    // The pending set is a plain value copied under pendingLock; the audio thread only
    // try-locks it, so a rebuild in progress delays the new design by one block at most.
    if (pendingSerial.load (std::memory_order_acquire) == takenSerial)
        return;
    const juce::ScopedTryLock sl (pendingLock);
    if (! sl.isLocked())
        return;
    for (int i = 0; i < numBands - 1; ++i)
    {
        // Crossover i is the upper edge of band i and the lower edge of band i + 1, so both
        // filters come from the same frequency.
        bands.getUnchecked (i)->setLowPass (pending.lowPass[(size_t) i]);
        bands.getUnchecked (i + 1)->setHighPass (pending.highPass[(size_t) i]);
    }
    for (int i = 0; i < numBands; ++i)
    {
        auto& gain = bands.getUnchecked (i)->gain;
        gain.reset (pending.rampLength);
        // Puts the gain on its target, so a ramp still running when a design arrives ends here.
        gain.setCurrentAndTargetValue (gain.getTargetValue());
    }
    // Read again under the lock, because a newer set may have arrived since the check above. When
    // the try-lock fails, takenSerial stays behind and the next block tries again.
    takenSerial = pendingSerial.load (std::memory_order_relaxed);
}

float GraphicEQProcessor::targetGain (int band) noexcept
{
    auto* p = params[firstBandIndex + band];
    if (p == nullptr)
        return 1.0f;
    const float db = ParameterSetup::valueOf (*p);
    if (db != lastDb[(size_t) band])
    {
        lastDb[(size_t) band] = db;
        // The bottom of the range is true silence, not the 0.00001 the formula would give; -20 dB
        // gives 0.1.
        lastGain[(size_t) band] = db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }
    return lastGain[(size_t) band];
}

void GraphicEQProcessor::resetFilters() noexcept
{
    for (auto* band : bands)
        band->clearState();
}

static_assert (GraphicEQProcessor::bandCount <= EQBand::maxSummed);

void GraphicEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumSamples() == 0 || pieceLength <= 0 || buffer.getNumChannels() == 0)
        return;
    // No Mix stage of the base runs here to honour the switch: off, the block passes as it came.
    if (isSwitchedOffHere())
    {
        // The analyser still gets the block, while a pending design waits until the effect is on
        // again.
        analyser.processBlock_internal (buffer, midi);
        return;
    }
    takePendingDesign();
    // Gains ramp linearly across each piece of at most the prepared length, as they always have.
    const int total = buffer.getNumSamples(), channels = juce::jmin (2, buffer.getNumChannels());
    // A block of 1200 samples with a prepared length of 512 runs as 512, 512 and 176.
    for (int start = 0; start < total; start += pieceLength)
    {
        const int n = juce::jmin (pieceLength, total - start);
        std::array<float, bandCount> g0, g1;
        for (int i = 0; i < numBands; ++i)
        {
            auto& gain = bands.getUnchecked (i)->gain;
            // The target is set before the start value is read and the ramp advanced. Going from 0
            // to 1 over 480 samples, a piece of 128 runs from 0 to about 0.27.
            gain.setTargetValue (targetGain (i));
            g0[(size_t) i] = gain.getCurrentValue();
            gain.skip (n);
            // A band silent across the piece costs nothing, and its filters resume from where they stopped.
            g1[(size_t) i] = gain.getCurrentValue();
        }
        // With one channel both pointers lead to channel 0, and the channel count passed on is 1.
        float* data[2] { buffer.getWritePointer (0) + start, buffer.getWritePointer (channels - 1) + start };
        EQBand::processSum (bands.getRawDataPointer(), numBands, g0.data(), g1.data(), data, data, channels, n);
    }
    // The analyser's own hook only reads the block; its strips would fade the audio in.
    analyser.processBlock_internal (buffer, midi);
}
