/*
 * Filters stereo audio with one band whose frequency, resonance and gain follow their parameters
 * by gliding. For each block the audio thread sets new smoother targets, advances the smoothers by
 * the block's length, redesigns the band if needed, filters, and hands the result to the analyser.
 * Other threads leave a request in an atomic flag, which the next filtered block consumes. Changes
 * of type or order go through rebuildFilter, which refits the parameter ranges and raises that
 * request. The displayed curve is worked out separately from a copy of the design and announced
 * through a deferred callback.
 */
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/AutoFilterUI.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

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
    // The skew puts 2.0 at the middle of the normalised travel, where a linear range would have
    // 5.005.
    res->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.01f, 10.0f, 2.0f);
    res->setParamValue (1.0f);
    res->getValueObject()->getActiveProps().defaultValue = 0.5f;

    auto* gain = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    gain->setRange (-24.0f, 24.0f);
    gain->getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (-24.0f, 24.0f, -6.0f);
    gain->setUnits ("dB");
    gain->getValueObject()->getActiveProps().defaultValue = 0.5f;
    gain->setParamValue (0.0f);

    band.frequencyParam = freq;
    band.qParam = res;
    band.gainParam = gain;
    band.enabled = true;
    band.set = true;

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
        // The order here must match lfoFreqIndex to lfoPhaseIndex, since parameters are found by
        // position: these four follow the five added above and take indices 5 to 8.
        const Proxy proxies[] = { { &lfo->frequency, "LFO Freq", "LFO Freq" }, { &lfo->amplitude, "LFO Amp", "LFO %" }, { &lfo->skew, "LFO Warp", "LFO Skew" }, { &lfo->phase, "LFO Phase", "LFO Phase" } };
        for (const auto& p : proxies)
            params.add (new MidiParam (p.id, *p.of))->setName (p.name);
        params[lfoWarpIndex]->getValueObject()->getActiveProps().defaultValue = 0.5f;
        params[lfoPhaseIndex]->getValueObject()->getActiveProps().defaultValue = 0.5f;
    }

    band.filterType = lowPass;
    rebuildFilter();
    initParams();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    stopDeferredWork();
    stopBackgroundWork();
}

const juce::String AutoFilterProcessor::getName() const { return "AutoFilter"; }

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &analyser }); }

void AutoFilterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // The glide is counted in samples, so it must be set again for each rate: 2400 samples at 48
    // kHz.
    const int glide = (int) (0.05 * sampleRate);
    for (auto* v : { &band.smoothedFrequency, &band.smoothedGain, &band.smoothedQ })
        v->reset (glide);
    analyser.prepareToPlay (sampleRate, blockSize);
}

// The gain parameter's -24 to 24 dB become factors of about 0.063 to 15.8, well inside the limits.
// At -100 dB or below the factor would be 0, which the limit raises to 0.001.
void AutoFilterProcessor::followParameters (int n) noexcept
{
    const float db = ParameterSetup::valueOf (*params.getUnchecked (gainIndex));
    const float gain = gainOfDb.get (db, [] (float v) { return v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f; });
    band.smoothedFrequency.setTargetValue (ParameterSetup::valueOf (*params.getUnchecked (freqIndex)));
    band.smoothedGain.setTargetValue (juce::jlimit (0.001f, 100.0f, gain));
    band.smoothedQ.setTargetValue (juce::jlimit (0.01f, 20.0f, ParameterSetup::valueOf (*params.getUnchecked (resIndex))));

    // Read before the skip, so the block in which a glide ends still counts as gliding and the
    // final values get their design. Asked afterwards, the filter would stop one step short of its
    // target.
    const bool gliding = band.smoothedFrequency.isSmoothing() || band.smoothedGain.isSmoothing() || band.smoothedQ.isSmoothing();
    if (gliding)
    {
        band.smoothedFrequency.skip (n);
        band.smoothedGain.skip (n);
        band.smoothedQ.skip (n);
    }
    // The exchange stands first so that it runs during a glide too; behind the || a request would
    // be left over and cause one more design later.
    if (designRequested.exchange (false, std::memory_order_acq_rel) || gliding)
        designFromSmoothedValues();
}

void AutoFilterProcessor::designFromSmoothedValues() noexcept
{
    // The rate this instance was prepared with: an embedder or a test may run it at another
    // rate than the product's.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : sharedData->currentSampleRate.load (std::memory_order_relaxed);
    const float f = band.smoothedFrequency.getCurrentValue(), q = band.smoothedQ.getCurrentValue();
    // On an unknown rate or a zero frequency or Q the band keeps the design it has.
    if (! (rate > 0.0) || ! band.set.load() || ! band.enabled.load() || f == 0.0f || q == 0.0f)
        return;
    band.applyDesign (band.makeDesign (rate, f, q, band.smoothedGain.getCurrentValue(), false));
}

void AutoFilterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;
    // No Mix stage of the base honours "Enabled" for a filter on its own: off, the block passes
    // as it came (and neither it nor the dry copy is filtered).
    if (isSwitchedOffHere())
    {
        analyser.processBlock_internal (buffer, midi);
        return;
    }
    followParameters (n);
    band.process (buffer);
    phaseAlignDry();
    // The analyser's own hook only reads the block; its strips would fade the audio in.
    analyser.processBlock_internal (buffer, midi);
}

void AutoFilterProcessor::phaseAlignDry() noexcept
{
    // At full mix the dry copy is not heard, so the extra filtering is skipped. Below that, dry
    // and filtered sound are summed, and differing phase would cancel some frequencies.
    if (usesBaseMix && mixSmoother.getTargetValue() < 1.0f && mixParam.getValue() < 1.0f)
        band.process_phaseOnly (dryBuffer);
}

void AutoFilterProcessor::parameterValueChanged (int index, float)
{
    if (! (sharedData->currentSampleRate.load (std::memory_order_relaxed) > 0.0))
        return;
    // A frequency change needs no request: its new target starts a glide, and followParameters
    // designs while gliding.
    if (index == resIndex || index == gainIndex)
        moveFilter();
}

void AutoFilterProcessor::moveFilter() noexcept { designRequested.store (true, std::memory_order_release); }

void AutoFilterProcessor::rebuildFilter()
{
    // Without a rate nothing is fitted here; designRequested starts out true, so the first
    // filtered block designs anyway.
    if (! (sharedData->currentSampleRate.load() > 0.0))
        return;
    int type = band.filterType.load();
    if (type < lowPass || type > peak2)
        band.filterType = type = lowPass;
    const int stages = band.stagesInUse();
    band.order = stages;

    // Steep low- and high-pass cascades ring at high Q; the other kinds keep the whole range.
    const bool passKind = type == lowPass || type == highPass;
    // The upper limit shrinks with the number of stages: a low-pass with 4 stages stops at 3,
    // while a notch keeps 12.
    ParameterSetup::setBothRanges (getResParam(), 0.1f, passKind ? 12.0f / (float) stages : 12.0f);
    // Relies on the enum's order: the shelves and peaks come last and are the kinds that use gain.
    getGainParam().setEnabled (type >= lowShelf);
    moveFilter();
}

void AutoFilterProcessor::refreshResponseCurve (int width)
{
    if (! band.responseChanged.load() || width < 0)
        return;
    band.responseCurve.resize (width);
    FilterBand::Design design;
    const bool designed = band.copyDesign (design);
    if (band.set.load() && band.enabled.load())
    {
        const int stages = band.stagesInUse();
        for (int x = 0; x < width; ++x)
        {
            // Counting from x + 1 puts the last column exactly at the top of the scale and keeps
            // the first off its lower end.
            const double hz = AudioSpectrumMel.convertFrom0to1 ((float) (x + 1) / (float) width);
            // Before there is a design the curve is flat at 0 dB. A magnitude of 0.5 is stored as
            // about +6.02, and a magnitude of 0 as +100, avoiding the logarithm of zero.
            const double m = designed ? FilterBand::magnitudeAt (design, hz, stages) : 1.0;
            const double dB = m > 0.0 ? juce::jmax (20.0 * std::log10 (m), -100.0) : -100.0;
            band.responseCurve.set (x, -dB);
        }
    }
    band.responseChanged = false;
    requestDeferredWork();
}

void AutoFilterProcessor::handleDeferredWork()
{
    // Cleared before the message goes out, so listeners don't find the path of the previous curve.
    band.responsePath.clear();
    sendChangeMessage();
}

juce::Component* AutoFilterProcessor::createNativeUI() { return new AutoFilterUI (this); }

void AutoFilterProcessor::saveScene (juce::ValueTree tree)
{
    tree.setProperty ("filterType", band.filterType.load(), nullptr);
    tree.setProperty ("order", band.order.load(), nullptr);
}

void AutoFilterProcessor::loadScene (juce::ValueTree tree)
{
    const int type = tree.getProperty ("filterType", 1);
    band.filterType = (type >= lowPass && type <= peak2) ? type : (int) lowPass;
    band.order = juce::jlimit (1, maxStages, (int) tree.getProperty ("order", 1));

    auto& props = getResParam().getValueObject()->getActiveProps();
    // This range lasts only while no sample rate is known; otherwise rebuildFilter below replaces
    // it with one fitted to type and stages.
    props.fullRange.start = 0.01f;
    props.fullRange.end = 10.0f;
    props.currentRange = props.fullRange;

    // A scene without this child leaves the LFO's settings as they are.
    auto lfoScene = tree.getChildWithName ("LFO");
    if (lfoScene.isValid())
        if (auto mod = getOrCreateModFor (AutoMod::lfoMod, params[freqIndex]))
            mod->loadScene (lfoScene);

    band.reset (44100.0f);
    // Must come after type and order are restored, as it derives the ranges from them.
    rebuildFilter();
    sendChangeMessage();
}
