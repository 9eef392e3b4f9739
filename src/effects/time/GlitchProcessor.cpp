/*
 * Records the input into a two-bar ring while the transport plays and, when the step sequence
 * decides so, repeats a slice of it as the wet signal. A block passes through capture,
 * renderGlitch, the filter, applyEnvelope and the wet gain before it is added to the dry signal.
 * Capture comes first because renderGlitch takes the current step from the write position. A
 * sequence.currentStep below 0 means that no glitch is sounding. The ring comes from exchange and
 * must match the current bar length; until it does, nothing is recorded or rendered.
 */
#include "effects/time/GlitchProcessor.h"
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/GlitchMachineUI.h"
#include "parameters/BarPosition.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"

#include <cmath>

namespace
{
const juce::Identifier filterChild ("filter");

float normalisedOf (const MidiParam& p) noexcept { return p.getValueObject()->normalisedBase.load(); }
}   // namespace

GlitchProcessor::GlitchProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      exchange ([] (int length) {
          BarBufferSet::Ptr set = new BarBufferSet();
          set->barLength = length;
          set->buffers.emplace_back (2, length);
          set->buffers.back().clear();
          return set;
      })
{
    random.setSeedRandomly();
    wetBuffer.setSize (2, 512);
    wetBuffer.clear();
    pluginType = typeCode;

    filter.loadDefaultPreset = false;
    filter.getControlParameter (AutoFilterProcessor::enabledIndex)->updateValue (1.0f, true, 0.0);
    filter.filterType = AutoFilterProcessor::bandPass;
    filter.rebuildFilter();
    // processBlock_internal adds the dry and wet signals with their own gains, so the inherited
    // mix is set to full.
    mixParam.updateValue (1.0f, false, 0.0);

    enabledParam.updateValue (1.0f, true, 0.0);
    // The order of the add calls from here on fixes the parameter indices. GlitchMachineUI uses
    // them as plain numbers, so a parameter put in between would shift its sliders.
    params.add (new MidiParam (enabledParam.id.isNotEmpty() ? enabledParam.id : juce::String ("invalid"), enabledParam));
    params.add (new MidiParam ("Dry", dryNode.volume))->setName ("Dry");
    params.add (new MidiParam ("Wet", wetNode.volume))->setName ("Wet");

    auto* length = params.add (new MidiParam ("Length", juce::NormalisableRange<float> (0.0f, 1.0f)));
    length->setName ("Length");
    auto* repeats = params.add (new MidiParam ("Repeats", juce::NormalisableRange<float> (0.0f, 1.0f)));
    repeats->setName ("Repeats");
    auto* decay = params.add (new MidiParam ("Decay", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*decay, "Decay", "dB", 0.0f, 3.0f, 1.0f, 0.5f);
    decay->setParamValue (0.2f);
    auto* pan = params.add (new MidiParam ("Pan", wetNode.pan));
    pan->setName ("Pan");

    for (auto [name, initial, byDefault] : { std::tuple<const char*, float, float> { "Reverse Chance", 0.0f, 0.5f }, { "Pitch Chance", 0.0f, 0.5f } })
    {
        auto* p = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*p, name, "%", 0.0f, 100.0f, 1.0f, byDefault);
        p->setParamValue (initial);
    }
    auto* shift = params.add (new MidiParam ("Pitch Shift", juce::NormalisableRange<float> (0.0f, 1.0f)));
    shift->setName ("Pitch Shift");
    auto* ramp = params.add (new MidiParam ("Pitch Ramp", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*ramp, "Pitch Ramp", "%", 0.0f, 100.0f, 1.0f, 0.0f);
    ramp->setParamValue (50.0f);

    // The ranges have to be in place before the values: 8 repeats lies outside the 0 to 1 range
    // that parameter was created with.
    imposeFixedRanges();
    length->setParamValue (0.5f);
    repeats->setParamValue (8.0f);
    repeats->getValueObject()->getActiveProps().defaultValue = 0.5f;
    shift->setParamValue (0.0f);
    shift->getValueObject()->getActiveProps().defaultValue = 0.5f;

    // The filter's parameters under saved identifiers "Filter " + their names.
    for (int i = 0; i < filter.getNumParams(); ++i)
    {
        auto* source = filter.getControlParameter (i);
        const auto name = i == AutoFilterProcessor::enabledIndex ? juce::String ("intPlugEnabled") : source->getName (100);
        params.add (new MidiParam ("Filter " + name, *source))->setName ("Filter " + name);
    }

    // The glitch's own LFO on the filter's "Freq", fixed in its slot.
    auto mod = getOrCreateModFor (AutoMod::lfoMod, params[filterFreqIndex]);
    if (mod != nullptr)
        mod->fixedType = true;
    if (mod != nullptr)
        if (auto* lfo = dynamic_cast<WaveGenAutomator*> (mod.get()))
        {
            // The order must match the four consecutive parameters that start at
            // filterLfoFreqIndex, since the loop pairs them by position.
            MidiParam* targets[] = { &lfo->frequency, &lfo->amplitude, &lfo->skew, &lfo->phase };
            for (int k = 0; k < 4; ++k)
                params[filterLfoFreqIndex + k]->linkToParam (targets[k], true);
        }

    struct EnvelopeProxy
    {
        const char* name;
        MidiParam* of;
        const char* shortName;
        float byDefault;
    };
    for (const auto& e : { EnvelopeProxy { "ADSR Attack", &envelope.attackParam, "Attack", 0.0f },
                           EnvelopeProxy { "ADSR Decay", &envelope.decayParam, "Decay", 0.5f },
                           EnvelopeProxy { "ADSR Sustain", &envelope.sustainParam, "Sustain", 1.0f },
                           EnvelopeProxy { "ADSR Release", &envelope.releaseParam, "Release", 1.0f } })
    {
        auto* p = params.add (new MidiParam (e.name, *e.of));
        p->setName (e.shortName);
        p->getValueObject()->getActiveProps().defaultValue = e.byDefault;
    }

    initParams();
}

// Runs in the destructor's body, while the members that background work could use still exist.
GlitchProcessor::~GlitchProcessor() { stopBackgroundWork(); }

const juce::String GlitchProcessor::getName() const { return "Glitch Machine"; }

juce::Component* GlitchProcessor::createNativeUI() { return new GlitchMachineUI (this); }

// Can return null; GlitchMachineUI then goes without the LFO graph.
AutoMod::Ptr GlitchProcessor::getFilterLfo()
{
    auto mod = getOrCreateModFor (AutoMod::lfoMod, nullptr);
    if (mod != nullptr)
        mod->fixedType = true;
    return mod;
}

// Called by the constructor before it sets the values, and again at the end of loadScene so that
// these ranges hold after a scene has been loaded.
void GlitchProcessor::imposeFixedRanges()
{
    auto* repeats = params[repeatsIndex];
    ParameterSetup::setBothRanges (*repeats, 1.0f, 16.0f);
    ParameterSetup::makeWholeNumbers (*repeats);

    auto* shift = params[pitchShiftIndex];
    shift->setQProps (pitchQuantized, juce::NormalisableRange<float> (-12.0f, 12.0f), 0);
    shift->getValueObject()->getProps (pitchQuantized).rootKey = 0;
    shift->getValueObject()->setPitchQuant (MusicalScales::semis);

    auto* length = params[lengthIndex];
    juce::NormalisableRange<float> measures (1.0f / 64.0f, 1.0f);
    // Puts the middle of the knob a fifth of the way up the range, because 0.2 to the power of
    // this skew is 0.5. That is 1/64 + 0.2 * 63/64, about 0.21 of a bar, which gives the short
    // slices more travel.
    measures.skew = (float) (std::log (0.5) / std::log (0.2));
    length->setQProps (beatQuantized, measures, 0);
    length->getValueObject()->setBeatQuant (BeatQuantizations::straight);
    length->setRange (1.0f / 64.0f, 1.0f);
    length->valueStyle = "1/";
    length->getValueObject()->getActiveProps().defaultValue = 0.5f;
}

// Makes the random choices repeatable. The sequence gets a seed of its own so that the step
// decisions and the choices in startGlitch do not start from the same one.
void GlitchProcessor::setSeed (juce::int64 seed)
{
    random.setSeed (seed);
    sequence.random.setSeed (seed + 1);
}

// The floor of 16 keeps a sixteenth of a bar at one sample or more, and keeps the modulo and
// division by the bar away from zero here and in the editor.
int GlitchProcessor::barLength() const noexcept
{
    const auto info = sharedData->playHead.getPositionInfo();
    return juce::jmax (16, BarPosition::effectBarSamples (juce::Optional<juce::AudioPlayHead::PositionInfo> (info), rate));
}

double GlitchProcessor::getTailLengthSeconds() const
{
    // From the parameters, so that a host knows it before the first glitch.
    if (rate <= 0.0)
        return 0.0;
    // Repeats times slice length in bars times bar length: 8 repeats of half a bar, with a bar of
    // 96000 samples at 48000 Hz, give 8 seconds.
    return ParameterSetup::valueOf (*params[repeatsIndex]) * ParameterSetup::valueOf (*params[lengthIndex]) * barLength() / rate;
}

void GlitchProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &filter }); }

void GlitchProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // A fallback rate, since barLength and the fade length depend on it.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    wetBuffer.setSize (2, juce::jmax (1, blockSize), false, true, false);
    wetBuffer.clear();
    filterMidi.ensureSize (2048);

    // Makes the ring here, for the tempo known now, so that the first block can already record if
    // the bar has not changed by then.
    exchange.prepare (2 * barLength());
    captureSet = exchange.acquire();
    writePosition = 0;

    filter.loadDefaultPreset = false;
    filter.prepareToPlay (sampleRate, blockSize);
    if ((int) sampleRate > 0)
    {
        envelope.prepareForRate ((double) (int) sampleRate);
        envelope.refreshAllParams();
    }
    dryNode.refreshIfNeeded();
    wetNode.refreshIfNeeded();
}

void GlitchProcessor::saveScene (juce::ValueTree scene)
{
    // saveToTree empties what it is given: never the scene itself.
    auto child = scene.getOrCreateChildWithName (filterChild, nullptr);
    filter.saveToTree (child);
    sequence.saveScene (scene);
}

// A scene without a filter child leaves the filter as it is. The ranges are imposed last, after
// everything that loads.
void GlitchProcessor::loadScene (juce::ValueTree scene)
{
    if (auto child = scene.getChildWithName (filterChild); child.isValid())
        filter.loadFromTree (child);
    sequence.loadScene (scene);
    imposeFixedRanges();
}

//==============================================================================
void GlitchProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
        return;
    const int n = juce::jmin (buffer.getNumSamples(), wetBuffer.getNumSamples());
    if (n <= 0)
        return;

    const auto info = sharedData->playHead.getPositionInfo();
    const float bar = (float) barLength();

    auto* set = exchange.acquire();
    if (set != captureSet)
    {
        // A new bar length: what was recorded is gone, and any glitch cut from it.
        captureSet = set;
        writePosition = 0;
        sequence.currentStep = -1;
    }
    // The ring holds two bars, and the set's barLength field stores that whole ring length, so it
    // is compared with twice the bar.
    const int wanted = 2 * (int) bar;
    const bool ready = captureSet != nullptr && captureSet->barLength == wanted;
    if (! ready)
        exchange.request (wanted);
    const int size = ready ? wanted : 0;

    // Refers to the first n samples of wetBuffer without allocating. The clear matters because
    // renderGlitch writes only the samples where a glitch sounds.
    wetView.setDataToReferTo (wetBuffer.getArrayOfWritePointers(), 2, n);
    wetView.clear();

    if (ready)
    {
        // Has to run before dryNode changes the buffer in place, so that the recording does not
        // depend on the dry level.
        capture (buffer, n, info.getIsPlaying());
        renderGlitch (n, bar, size);
    }

    // The filter works on a copy, which leaves the caller's events alone. prepareToPlay_internal
    // reserves room for it beforehand.
    filterMidi.clear();
    filterMidi.addEvents (midi, 0, n, 0);
    filter.processBlock (wetView, filterMidi);

    dryNode.processAudio (buffer);
    applyEnvelope (n);
    wetNode.processAudio (wetView);

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.addFrom (c, 0, wetView, c, 0, n);
}

// Writes the block at the write position and wraps at the ring's end. When the transport stops,
// the position returns to 0 but the audio stays; as renderGlitch derives the step from this
// position, steps then count from where playback resumes.
void GlitchProcessor::capture (const juce::AudioBuffer<float>& buffer, int n, bool playing) noexcept
{
    auto& ring = captureSet->buffers[0];
    const int size = ring.getNumSamples();
    if (! playing)
    {
        writePosition = 0;
        return;
    }
    CopyToCircularBuffer (&ring, writePosition.load() % size, &buffer, 1.0f, 1.0f, juce::jmin (n, size));
    writePosition = (writePosition.load() + n) % size;
}

// Sets up a new glitch: restarts the envelope from 0, draws direction and pitch, and picks the
// slice. The caller must have stored the step in lastStep already, because the slice start is
// computed from it.
void GlitchProcessor::startGlitch (int step, float bar, int size) noexcept
{
    sequence.currentStep = step % ProbabilitySequencer::numSteps;
    const float lengthInBars = ParameterSetup::valueOf (*params[lengthIndex]);

    envelope.phase = ADSR_Generator::attack;
    envelope.gate = true;
    envelope.value = 0.0f;
    envelope.phaseTimeMs = envelope.calculatePhaseTimeFromEnv();

    // Both numbers are drawn for every glitch, whatever the chances are, so a setting of one does
    // not shift the random sequence of the other.
    const float r1 = random.nextFloat();
    targetRate = currentRate = normalisedOf (*params[reverseIndex]) >= r1 ? -1.0f : 1.0f;
    const float r2 = random.nextFloat();
    // A pitch hit overrides a reverse hit, as the power is always positive: 12 semitones give a
    // rate of 2, -12 give 0.5, both played forwards.
    if (normalisedOf (*params[pitchChanceIndex]) > r2)
        targetRate = currentRate = (float) std::pow (2.0, (double) ParameterSetup::valueOf (*params[pitchShiftIndex]) / 12.0);

    const int length = (int) (lengthInBars * bar);
    // The slice grows with the rate so that it lasts equally long: at rate 2 it covers twice the
    // samples.
    const int span = (int) (std::abs (targetRate) * (float) length);
    int start = (int) ((float) lastStep.load() * bar * 0.0625f);
    int end = (start + span) % size;

    const int w = writePosition.load();
    // True when the write position lies within the slice, which would mix new audio with old. The
    // slice then moves to the other bar of the ring. With a bar of 96000, step 4 and an eighth of
    // a bar, it runs from 24000 to 36000; a write position of 24512 moves it to 120000 to 132000.
    // The second case covers a slice that wraps past the ring's end.
    const bool inside = end > start ? (start < w && w < end) : (end < start && (w > start || w < end));
    if (inside)
    {
        const int twoBars = juce::jmax (1, (int) (2.0f * bar));
        start = (int) ((float) start + bar) % twoBars;
        end = (int) ((float) end + bar) % twoBars;
    }
    sliceStart = start;
    sliceEnd = end;
    repeatCount = 0;
    readPosition = (float) (targetRate > 0.0f ? start : end);
}

// Plays the current slice into wetView, one sample at a time, and starts or releases a glitch when
// the step changes. It needs a ring of exactly size samples, so it is called only when the set is
// ready.
void GlitchProcessor::renderGlitch (int n, float bar, int size) noexcept
{
    const auto& ring = captureSet->buffers[0];
    const int stepLength = juce::jmax (1, (int) (bar * 0.0625f));
    // A tenth of the slice length. The double modulo handles a wrapped slice: in a ring of 192000,
    // from 186000 to 6000 is -180000, which becomes 12000.
    const float fadeBase = (float) (((sliceEnd.load() - sliceStart.load()) % size + size) % size) / 10.0f;
    const float decayDb = ParameterSetup::valueOf (*params[decayIndex]);
    const float ramp = normalisedOf (*params[pitchRampIndex]);
    const int repeats = (int) ParameterSetup::valueOf (*params[repeatsIndex]);
    const float fadeLimit = juce::jmin (fadeBase, (float) rate / 50.0f);

    // Worked out once per block, so a step change is acted on at the block's first sample.
    const int step = (writePosition.load() / stepLength) % ProbabilitySequencer::numSteps;
    double pos = readPosition.load();
    double lastComputed = currentRate;
    bool played = false;

    for (int i = 0; i < n; ++i)
    {
        if (step != lastStep.load())
        {
            lastStep = step;
            if (sequence.decideStep (step))
            {
                startGlitch (step, bar, size);
                // startGlitch moved the stored read position, so the local copy has to be taken
                // again.
                pos = readPosition.load();
            }
            else
            {
                // currentStep is not reset here: the slice goes on repeating under the release
                // until its repeats are used up or the envelope reaches 0.
                envelope.phase = ADSR_Generator::release;
                envelope.gate = false;
                envelope.phaseTimeMs = envelope.calculatePhaseTimeFromEnv();
            }
        }
        if (sequence.currentStep.load() < 0)
            continue;

        const int count = repeatCount.load();
        // Each repeat is quieter by the decay: at 2 dB, the third pass has count 2 and plays at -4
        // dB, a gain of about 0.63.
        repeatGain = count == 0 ? 1.0f : (-count * decayDb > -100.0f ? std::pow (10.0f, -count * decayDb / 20.0f) : 0.0f);

        const double end = targetRate < 0.0f ? -1.0 : 1.0;
        // Within a block the rate drifts slightly towards normal speed in its own direction.
        // currentRate itself changes only after the loop, so the drift has a fixed starting point.
        const double r = juce::jlimit (-4.0, 4.0, currentRate + (end - currentRate) * ramp * 0.02 * i / n);
        pos += r;
        lastComputed = r;
        played = true;

        const int s0 = sliceStart.load(), s1 = sliceEnd.load();
        const double d = juce::jmin (std::abs (pos - s0), std::abs (pos - s1));
        float edge = 1.0f;
        // Fades near either slice edge to avoid clicks, over a tenth of the slice but at most 20
        // ms. The gain is linear in dB: 0 at the limit, -50 halfway, silence at the edge. A limit
        // of 0 never passes this test, so it is never divided by.
        if (fadeLimit > d)
        {
            const double y = -100.0 * (1.0 - d / fadeLimit);
            edge = y > -100.0 ? (float) std::pow (10.0, y / 20.0) : 0.0f;
        }

        // Tests a window one step wide past the edge, not simply pos >= s1, because a wrapped
        // slice starts above its own end and would finish at once. A reversed slice that begins at
        // sample 0 is caught only while pos is still negative, so this precedes the wrap below.
        const bool boundary = r >= 0.0 ? (s1 <= pos && pos <= s1 + r) : (s0 + r <= pos && pos < s0);
        if (boundary)
        {
            repeatCount = count + 1;
            const float lengthSamples = ParameterSetup::valueOf (*params[lengthIndex]) * bar;
            // The ramp moves the next pass towards normal speed: rate 2 with a ramp of 0.5 gives
            // 1.5, and the slice end is set again to fit.
            const double next = currentRate + (end - currentRate) * ramp;
            lastComputed = next;
            const int newEnd = ((int) (std::abs (next) * (int) lengthSamples) + size + s0) % size;
            sliceEnd = newEnd;
            pos = targetRate > 0.0f ? s0 : newEnd;
            if (repeatCount.load() >= repeats)
            {
                sequence.currentStep = -1;
                continue;
            }
        }

        if (pos >= size)
            pos -= size;
        else if (pos < 0.0)
            pos += size;

        const int k = juce::jlimit (0, size - 1, (int) pos);
        const float f = (float) (pos - std::floor (pos));
        const float gain = edge * repeatGain;
        for (int c = 0; c < 2; ++c)
        {
            const float* src = ring.getReadPointer (c);
            const float a = src[k];
            // Linear interpolation between neighbours; the ring's last sample has none after it
            // and is used twice.
            const float b = k + 1 < size ? src[k + 1] : a;
            wetView.getWritePointer (c)[i] = (a * (1.0f - f) + b * f) * gain;
        }
    }

    readPosition = (float) pos;
    if (played)
        currentRate = (float) lastComputed;
}

void GlitchProcessor::applyEnvelope (int n) noexcept
{
    envelope.refreshAllParams();
    // Nothing left to hear: the wet block, including what the filter still puts out, is cleared.
    // Attack is excluded because a new glitch also starts at 0.
    if (envelope.value.load() == 0.0f && envelope.phase.load() != ADSR_Generator::attack)
    {
        envelope.phase = ADSR_Generator::idle;
        wetView.clear();
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float level = envelope.getValueAfter (1);
        // The level is read as a position in the sustain parameter's range and turned from dB into
        // gain, with -100 dB and below as silence.
        const float dB = envelope.sustainParam.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, level));
        const float gain = dB > -100.0f ? juce::Decibels::decibelsToGain (dB, -100.0f) : 0.0f;
        for (int c = 0; c < 2; ++c)
            wetView.getWritePointer (c)[i] *= gain;
    }
}
