#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"

namespace
{
constexpr float initialFreq[] = { 0.2f, 0.4f, 0.6f, 0.8f };
/** Below this a parameter's move is not worth a new design. */
constexpr float retargetThreshold = 0.001f;

void retarget (juce::SmoothedValue<float>& ramp, float value) noexcept
{
    if (std::abs (value - ramp.getTargetValue()) > retargetThreshold)
        ramp.setTargetValue (value);
}

juce::String keyOf (const char* name, int band) { return name + juce::String (band); }

/** "Post Gain"'s linear gain; its bottom is silence. */
float postGainOf (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f; }
}   // namespace

LumethEQAP::LumethEQAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    enabledParam.updateValue (1.0f, true, 0.0);
    pluginType = lumethType;
    usesBaseMix = true;

    auto* mix = params.add (new MidiParam (mixParam.id.isNotEmpty() ? mixParam.id : juce::String ("invalid"), mixParam));
    mix->getValueObject()->getActiveProps().defaultValue = 1.0f;
    mix->setValue (1.0f);

    auto* post = params.add (new MidiParam ("Post Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    post->setRange (-12.0f, 12.0f);
    post->setParamValue (0.0f);
    post->getValueObject()->getActiveProps().defaultValue = 0.5f;

    for (int i = 0; i < numBands; ++i)
    {
        const juce::String number (i + 1);
        auto* freq = params.add (new MidiParam ("Freq " + number, AudioSpectrumMel));
        ParameterSetup::setBothRanges (*freq, 20.0f, 20000.0f);
        freq->setUnits ("Hz");
        freq->getValueObject()->getActiveProps().defaultValue = 0.0f;
        freq->setValue (i < 4 ? initialFreq[i] : 0.5f);

        auto* gain = params.add (new MidiParam ("Gain " + number, juce::NormalisableRange<float> (0.0f, 1.0f)));
        gain->setRange (-30.0f, 30.0f);
        gain->setUnits ("dB");
        gain->setParamValue (0.0f);
        gain->getValueObject()->getActiveProps().defaultValue = 0.5f;

        auto* q = params.add (new MidiParam ("Q " + number, juce::NormalisableRange<float> (0.0f, 1.0f)));
        q->setRange (0.1f, 10.0f);
        q->setParamValue (2.0f);
        q->getValueObject()->getActiveProps().defaultValue = (0.70710677f - 0.1f) / 9.9f;

        auto& band = bands[(size_t) i];
        band.frequencyParam = freq;
        band.gainParam = gain;
        band.qParam = q;
        band.smoothedFrequency.setCurrentAndTargetValue (100.0f);
        band.smoothedGain.setCurrentAndTargetValue (1.0f);
        band.smoothedQ.setCurrentAndTargetValue (0.7f);
        band.bandColour = juce::Colours::red.withRotatedHue ((float) i / 10.0f);
        band.enabled = i < 4;
        band.set = i < 4;
        designRequested[(size_t) i] = false;
        shownFlags[(size_t) i] = -1;
    }
    initParams();
}

LumethEQAP::~LumethEQAP()
{
    stopDeferredWork();
    stopBackgroundWork();
}

const juce::String LumethEQAP::getName() const { return "Lumeth EQ"; }

void LumethEQAP::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    keepPlayHead (newPlayHead, { &inputAnalyser, &outputAnalyser, &comparisonAnalyser });
}

void LumethEQAP::prepareToPlay_internal (double sampleRate, int maxBlock)
{
    for (auto* a : { &inputAnalyser, &outputAnalyser, &comparisonAnalyser })
        a->prepareToPlay (sampleRate, maxBlock);
    inputCopy.setSize (2, juce::jmax (1, maxBlock), false, true, false);

    const int glide = (int) std::floor (sampleRate * 0.05);
    for (auto& band : bands)
    {
        for (auto* v : { &band.smoothedFrequency, &band.smoothedGain, &band.smoothedQ })
            v->reset (glide);
        band.reset ((float) sampleRate);
    }
    for (int i = 0; i < numBands; ++i)
    {
        updateFilterParams (i);
        moveFilter (i);
        designRequested[(size_t) i] = true;
    }
    // The first block after preparing ramps from where the gain was (silence, for a new
    // equaliser) across the block, as it always has; the glide takes over after it.
    KnobGlide::holdForFirstBlock (postGain, KnobGlide::lengthFor (sampleRate), postGainGlide);
}

void LumethEQAP::updateFilterParams (int i) noexcept
{
    auto& band = bands[(size_t) i];
    const float db = ParameterSetup::valueOf (*params.getUnchecked (gainIndex (i)));
    const float gain = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    retarget (band.smoothedFrequency, ParameterSetup::valueOf (*params.getUnchecked (freqIndex (i))));
    retarget (band.smoothedGain, juce::jlimit (0.001f, 100.0f, gain));
    retarget (band.smoothedQ, juce::jlimit (0.01f, 20.0f, ParameterSetup::valueOf (*params.getUnchecked (qIndex (i)))));
}

void LumethEQAP::glideAndDesign (int i, int n) noexcept
{
    auto& band = bands[(size_t) i];
    updateFilterParams (i);
    const bool gliding = band.smoothedFrequency.isSmoothing() || band.smoothedGain.isSmoothing() || band.smoothedQ.isSmoothing();
    if (gliding)
        for (auto* v : { &band.smoothedFrequency, &band.smoothedGain, &band.smoothedQ })
            v->skip (n);
    if (! designRequested[(size_t) i].exchange (false, std::memory_order_acq_rel) && ! gliding)
        return;

    // Each design settles the glide where it stands: the next block starts a fresh 50 ms ramp
    // from here, so the band approaches its parameters geometrically, one design per block.
    const float f = band.smoothedFrequency.getCurrentValue(), q = band.smoothedQ.getCurrentValue(), g = band.smoothedGain.getCurrentValue();
    for (auto* v : { &band.smoothedFrequency, &band.smoothedGain, &band.smoothedQ })
        v->setCurrentAndTargetValue (v->getCurrentValue());
    const double rate = getSampleRate();
    if (! (rate > 0.0) || f == 0.0f || q == 0.0f)
        return;
    band.applyDesign (band.makeDesign (rate, f, q, g, false));
}

void LumethEQAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int total = buffer.getNumSamples();
    const int piece = inputCopy.getNumSamples();
    if (total <= 0 || piece <= 0)
        return;
    // Off, the block and the dry copy stay as they came: aligning the dry copy's phase to bands
    // that are not heard would colour what the base's Mix stage lets through. In a slot the bands
    // go on, so the slot has the output to fade from; once its fade is down, it lets through its
    // own copy of the input, not this one.
    if (isSwitchedOffHere())
        return;
    const int channels = juce::jmin (buffer.getNumChannels(), inputCopy.getNumChannels());
    // A band is designed anew once per piece while it glides: in pieces as long as a large host
    // block, one design would step a third of a 60 dB throw at once.
    bool gliding = false;
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        if (! band.set.load (std::memory_order_relaxed) || ! band.enabled.load (std::memory_order_relaxed))
            continue;
        updateFilterParams (i);
        gliding = gliding || band.smoothedFrequency.isSmoothing() || band.smoothedGain.isSmoothing() || band.smoothedQ.isSmoothing();
    }
    const int step = gliding ? juce::jmin (piece, glidingPiece) : piece;
    for (int start = 0; start < total; start += step)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (step, total - start));
        processPiece (view, start, midi);
    }
}

void LumethEQAP::processPiece (juce::AudioBuffer<float>& buffer, int start, juce::MidiBuffer& midi) noexcept
{
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    // The analysers' own hook only reads the block; their strips would fade the audio in.
    inputAnalyser.processBlock_internal (buffer, midi);
    for (int c = 0; c < channels; ++c)
        inputCopy.copyFrom (c, 0, buffer, c, 0, n);

    // The dry copy only needs the bands' phase while the base mixes some of it in.
    const bool mixing = mixSmoother.getTargetValue() < 1.0f || mixSmoother.getCurrentValue() < 1.0f || mixParam.getValue() < 1.0f;
    const bool alignDry = usesBaseMix && mixing && dryBuffer.getNumChannels() > 0 && dryBuffer.getNumSamples() >= start + n;
    juce::AudioBuffer<float> dry;
    if (alignDry)
        dry.setDataToReferTo (dryBuffer.getArrayOfWritePointers(), juce::jmin (channels, dryBuffer.getNumChannels()), start, n);
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        if (! band.set.load (std::memory_order_relaxed) || ! band.enabled.load (std::memory_order_relaxed))
            continue;
        glideAndDesign (i, n);
        band.process (buffer);
        if (alignDry)
            band.process_phaseOnly (dry);
    }

    outputAnalyser.processBlock_internal (buffer, midi);
    feedComparison (buffer, n, midi);

    const float g = postGainOf (ParameterSetup::valueOf (*params.getUnchecked (postGainIndex)));
    KnobGlide::applyGain (postGain, g, buffer, channels, channels <= 0 || n <= 0 || buffer.hasBeenCleared());
    KnobGlide::firstBlockDone (postGain, postGainGlide);

    if (limitsOutput)
        limiter.process (buffer);
}

void LumethEQAP::feedComparison (const juce::AudioBuffer<float>& processed, int n, juce::MidiBuffer& midi) noexcept
{
    if (processed.getNumChannels() == 0)
        return;
    comparisonAnalyser.writeSecondPipe (processed.getReadPointer (0), n);
    juce::AudioBuffer<float> input (inputCopy.getArrayOfWritePointers(), 1, n);
    comparisonAnalyser.processBlock_internal (input, midi);
}

void LumethEQAP::moveFilter (int i)
{
    if (! (sharedData->currentSampleRate.load() > 0.0) || ! juce::isPositiveAndBelow (i, numBands))
        return;
    auto& band = bands[(size_t) i];
    const int type = band.filterType.load();
    // Steep low- and high-pass cascades ring at high Q; the other kinds keep the whole range.
    const bool passKind = type == FilterBand::lowPass || type == FilterBand::highPass;
    ParameterSetup::setBothRanges (*params.getUnchecked (qIndex (i)), 0.1f, passKind ? 12.0f / (float) band.stagesInUse() : 12.0f);
    params.getUnchecked (gainIndex (i))->setEnabled (type >= FilterBand::lowShelf && type <= FilterBand::peak2);
    designRequested[(size_t) i].store (true, std::memory_order_release);
}

void LumethEQAP::focusBand (int b)
{
    if (focusedBand == b)
        return;
    if (juce::isPositiveAndBelow (b, numBands) && ! bands[(size_t) b].set.load())
    {
        auto& band = bands[(size_t) b];
        params.getUnchecked (freqIndex (b))->setValue (0.5f);
        band.enabled = true;
        band.set = true;
    }
    focusedBand = b;
    sendChangeMessage();
}

juce::Component* LumethEQAP::createNativeUI() { return new LumethEditor (this); }

void LumethEQAP::saveScene (juce::ValueTree scene)
{
    for (int i = 0; i < numBands; ++i)
    {
        const auto& band = bands[(size_t) i];
        scene.setProperty (keyOf ("enabled", i), band.enabled.load(), nullptr);
        scene.setProperty (keyOf ("set", i), band.set.load(), nullptr);
        scene.setProperty (keyOf ("filterType", i), band.filterType.load(), nullptr);
        scene.setProperty (keyOf ("order", i), band.order.load(), nullptr);
        scene.setProperty (keyOf ("use_L", i), band.use_L.load(), nullptr);
        scene.setProperty (keyOf ("use_R", i), band.use_R.load(), nullptr);
    }
    limiter.saveScene (scene);
}

void LumethEQAP::loadScene (juce::ValueTree scene)
{
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        band.enabled = (bool) scene.getProperty (keyOf ("enabled", i), false);
        band.set = (bool) scene.getProperty (keyOf ("set", i), false);
        band.order = juce::jlimit (1, FilterBand::maxStages, (int) scene.getProperty (keyOf ("order", i), 1));
        band.use_L = (int) scene.getProperty (keyOf ("use_L", i), 1) != 0;
        band.use_R = (int) scene.getProperty (keyOf ("use_R", i), 1) != 0;
        const int type = scene.getProperty (keyOf ("filterType", i), (int) FilterBand::peak2);
        band.filterType = (type >= FilterBand::lowPass && type <= FilterBand::peak2) ? type : (int) FilterBand::peak2;
        band.reset (44100.0f);
        moveFilter (i);
        designRequested[(size_t) i] = true;
        params.getUnchecked (gainIndex (i))->getValueObject()->getActiveProps().fullRange.skew = 1.0f;
    }
    limiter.loadScene (scene);
}
