/*
 * Mixes the input with a copy of itself read at a delay that an LFO sweeps, and feeds part of that
 * copy back through a second circular buffer. Each block first adds the stored feedback to the
 * input, writes the sum to the swept line, reads the wet signal, stores it as new feedback, and
 * only then widens it and mixes it in. The feedback buffer's used length follows the bar length
 * and only grows between prepares. Preparation allocates for the longest case, so the block path
 * works within fixed storage.
 */
#include "effects/time/FlangerProcessor.h"
#include "effects/time/InvalidSamples.h"
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/FlangerUI.h"
#include "parameters/BarPosition.h"
#include "parameters/ParameterSetup.h"

FlangerProcessor::FlangerProcessor()
{
    pluginType = typeCode;
    enabledParam.updateValue (1.0f, true, 0.0);
    wet.clear();
    feedbackLine.clear();
    lfo.generator->setWaveType (WaveGenerator::Sine);

    // The block code finds parameters by position (depthIndex, feedbackIndex, spreadIndex), so the
    // order of these additions must match those constants.
    params.add (new MidiParam ("Mix", mixParam))->updateValue (1.0f, true, 0.0);

    auto* depth = params.add (new MidiParam ("Amp", juce::NormalisableRange<float> (0.0f, 1.0f)));
    depth->setName ("Depth");
    depth->setUnits ("ms");
    ParameterSetup::setBothRanges (*depth, 0.025f, 10.0f);
    // The starting value is 8 ms, while the default set next is 3 ms.
    depth->updateValue (depth->toNormalised (8.0f), true, 0.0);
    ParameterSetup::setDefaultFromValue (*depth, 3.0f);

    auto* feedback = params.add (new MidiParam ("Feedback", juce::NormalisableRange<float> (0.0f, 1.0f)));
    feedback->setUnits ("%");
    ParameterSetup::setBothRanges (*feedback, 0.0f, 50.0f);
    feedback->setParamValue (5.0f);
    ParameterSetup::setDefaultFromValue (*feedback, 5.0f);

    auto* freq = params.add (new MidiParam ("Freq", *lfo.frequency));
    freq->setName ("Freq");
    freq->setUnits ("Hz");
    ParameterSetup::setBothRanges (*freq, 0.1f, 10.0f);
    freq->updateValue (0.1f, true, 0.0);
    ParameterSetup::setDefaultFromValue (*freq, 0.17f);
    juce::NormalisableRange<float> bars (0.015625f, 4.0f);
    // This skew puts 0.25 at the middle of the knob: 0.5 to the power 1 / 0.24465 is about 0.0588,
    // times the span of 3.984 is 0.234, plus the start of 0.0156 is 0.25.
    bars.skew = 0.244650543f;
    freq->setQProps (beatQuantized, bars, 0);

    params.add (new MidiParam ("Warp", *lfo.warp))->setName ("Warp");
    params.add (new MidiParam ("Phase", *lfo.phase));
    params.add (new MidiParam ("Tone", *lfo.tone));

    auto* spread = params.add (new MidiParam ("Spread", juce::NormalisableRange<float> (0.0f, 1.0f)));
    spread->setUnits ("%");
    spread->setRange (0.0f, 200.0f);
    // The default is normalised: 0.5 of 0 to 200 % is 100 %, which leaves the stereo width as it
    // is. The starting value below is 150 %.
    spread->getValueObject()->getActiveProps().defaultValue = 0.5f;
    spread->setParamValue (150.0f);

    lfo.generator->stereo = true;
    lfo.generator->blepEnabled = false;
    lfo.generator->requestRender();
    setLfoRanges();

    leftQueue = new LockFreeQueue();
    rightQueue = new LockFreeQueue();
    leftQueue->setTotalSize (1000);
    rightQueue->setTotalSize (1000);

    initParams();
}

// Background work is stopped while the members it may use still exist.
FlangerProcessor::~FlangerProcessor() { stopBackgroundWork(); }

const juce::String FlangerProcessor::getName() const { return "Flanger"; }

void FlangerProcessor::setLfoRanges()
{
    // The LFO's "Amp" is a plain gain here, held at 1: "Depth" sets the sweep.
    lfo.amplitude->setUnits ({});
    ParameterSetup::setBothRanges (*lfo.amplitude, 0.0f, 1.0f);
}

void FlangerProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);
    wet.setSize (2, maxBlockSize, false, true, false);
    wet.clear();
    // The swept line holds two seconds, for example 96000 samples at 48 kHz.
    line.prepare ((int) (sampleRate + sampleRate), maxBlockSize);

    // The longest bar (20 beats at the slowest tempo) decides the feedback line's storage, so
    // the block path only ever lengthens the part in use.
    juce::AudioPlayHead::PositionInfo slowest;
    slowest.setBpm (slowestBpm);
    slowest.setTimeSignature (juce::AudioPlayHead::TimeSignature { BarPosition::effectMaxBeats, 4 });
    const int longest = juce::jmax (maxBlockSize, BarPosition::effectBarSamples (slowest, sampleRate, slowestBpm) / 16);
    feedbackLine.setSize (2, longest, false, true, false);
    feedbackLine.clear();
    // The used length starts at a full block, so a block never laps the feedback line.
    feedbackLength.store (maxBlockSize);
    feedbackPosition = 0;
}

void FlangerProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The wet buffer holds maxBlockSize samples, so no more than that is processed.
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    if (n <= 0)
        return;
    // Fed back, one bad sample would go round the lines for ever: both start again from silence.
    if (holdsInvalidSamples (buffer, 2, n))
    {
        line.clear();
        feedbackLine.clear();
        buffer.clear();
        return;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> transport;
    if (auto* head = getPlayHead())
        transport = head->getPosition();
    const int bar = BarPosition::effectBarSamples (transport, getSampleRate(), slowestBpm);
    barLength.store (bar, std::memory_order_relaxed);
    // At least a block and at most the storage: a bar of 96000 samples asks for 6000. A later,
    // shorter bar leaves the longer length in use.
    const int wanted = juce::jlimit (1, feedbackLine.getNumSamples(), juce::jmax (n, bar / 16));
    if (wanted > feedbackLength.load (std::memory_order_relaxed))
        feedbackLength.store (wanted, std::memory_order_relaxed);

    const float feedbackPercent = ParameterSetup::valueOf (*params[feedbackIndex]);
    const float depthMs = ParameterSetup::valueOf (*params[depthIndex]);

    // This must come before runLfo, or another amplitude would scale the sweep on top of the
    // depth.
    if (lfo.amplitude->getValue() != 1.0f)
        lfo.amplitude->updateValue (1.0f, false, 0.0);
    auto& lfoOut = runLfo (n, midi);

    // Half the depth in samples: 8 ms at 48 kHz is 384 samples, so half is 192.
    const float half = (float) (getSampleRate() * depthMs / 1000.0) * 0.5f;

    // The feedback is added to the buffer itself, so it reaches both the swept line and the dry
    // half of the final mix. It must be read before writeFeedback writes at the same position.
    readFeedback (buffer, n);
    line.write (buffer, n);
    line.sweep (lfoOut.getReadPointer (0), n, fixedDelay, half);
    line.read (wet, n);

    const float feedbackGain = feedbackPercent / 100.0f;
    // Stored before the spread is applied; otherwise each pass round the loop would widen the
    // signal again.
    writeFeedback (n, feedbackGain);
    // The normalised value doubles into a side factor from 0 to 2: 150 % is 0.75 and gives 1.5.
    applySpread (wet, n, 2.0f * params[spreadIndex]->getValue());
    feedScope (n);

    // Half of each, in one pass.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* w = wet.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            out[i] = out[i] * 0.5f + w[i] * 0.5f;
    }
}

void FlangerProcessor::readFeedback (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const int length = feedbackLength.load (std::memory_order_relaxed);
    // writeFeedback wraps the position below the used length, which does not shrink between
    // prepares. A position at or past the end would make the first run zero or negative.
    if (feedbackPosition >= length)
        return;
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int first = juce::jmin (n, length - feedbackPosition);
    for (int c = 0; c < channels; ++c)
    {
        buffer.addFrom (c, 0, feedbackLine, c, feedbackPosition, first);
        // The rest comes from the start of the line: with length 6000, position 5800 and 512
        // samples, 200 come from the end and 312 from the start.
        for (int done = first; done < n;)
        {
            const int run = juce::jmin (n - done, length);
            buffer.addFrom (c, done, feedbackLine, c, 0, run);
            done += run;
        }
    }
}

void FlangerProcessor::writeFeedback (int n, float gain) noexcept
{
    const int length = feedbackLength.load (std::memory_order_relaxed);
    // A view of the part in use: the line wraps at its used length.
    juce::AudioBuffer<float> used (feedbackLine.getArrayOfWritePointers(), 2, length);
    CopyToCircularBuffer (&used, feedbackPosition, &wet, previousFeedbackGain, gain, n);
    // The next block's gain starts from the value this one ended on, so a moved knob makes no
    // step.
    previousFeedbackGain = gain;
    feedbackPosition = (feedbackPosition + n) % length;
}

// Scales the difference between the channels around their mean. A factor of 0 gives mono and 1
// returns the input; with 1.5, left 1 and right 0 become 1.25 and -0.25. A mono buffer is left
// alone.
void FlangerProcessor::applySpread (juce::AudioBuffer<float>& buffer, int n, float s) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (right[i] - left[i]) * 0.5f;
        left[i] = mid - s * side;
        right[i] = mid + s * side;
    }
}

// Passes every tenth wet sample of the block to the display queues, after the spread. From phase
// 0, 512 samples give 51 per channel, and the phase moves on to 2.
void FlangerProcessor::feedScope (int n) noexcept
{
    // Gathered a chunk at a time: one queue hand-over per chunk rather than per sample.
    const int count = n - scopePhase >= 10 ? (n - scopePhase) / 10 : 0;
    // A fixed array on the stack keeps the audio thread from allocating; 102 samples go out as 64
    // and then 38.
    std::array<float, 64> chunk;
    for (int c = 0; c < 2 && count > 0; ++c)
    {
        auto& queue = c == 0 ? *leftQueue : *rightQueue;
        const float* source = wet.getReadPointer (c, scopePhase);
        for (int done = 0; done < count;)
        {
            const int run = juce::jmin ((int) chunk.size(), count - done);
            for (int j = 0; j < run; ++j)
                chunk[(size_t) j] = source[10 * (done + j)];
            queue.writeTo (chunk.data(), run);
            done += run;
        }
    }
    scopePhase = (scopePhase + n) % 10;
}

juce::Component* FlangerProcessor::createNativeUI() { return new FlangerUI (*this); }

void FlangerProcessor::loadScene (juce::ValueTree tree)
{
    LfoDrivenEffect::loadScene (tree);
    // The ranges are set again after the base has loaded the scene, so these are the ones that
    // stand. The feedback limit of 50 % keeps the gain in the loop at 0.5 or less.
    setLfoRanges();
    ParameterSetup::setBothRanges (*params[feedbackIndex], 0.0f, 50.0f);
}
