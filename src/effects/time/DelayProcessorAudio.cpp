#include "effects/time/DelayProcessor.h"
#include "effects/time/InvalidSamples.h"

double DelayProcessor::toSamples (float value, const juce::String& units, const juce::AudioPlayHead::PositionInfo& transport,
                                  double sampleRate) noexcept
{
    double ms = value;
    if (units == "meas")
    {
        const auto bpm = transport.getBpm().orFallback (120.0);
        const auto signature = transport.getTimeSignature();
        const int numerator = signature.hasValue() && signature->numerator > 0 ? signature->numerator : 4;
        const double tempo = bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;
        ms = value * (numerator * 60.0 / tempo) * 1000.0;
    }
    else if (units == "Hz")
        ms = value != 0.0f ? 1000.0 / value : 0.0;
    else if (units == "sec")
        ms = value * 1000.0;
    return ms * (sampleRate / 1000.0);
}

std::pair<double, double> DelayProcessor::panGains (float p) noexcept
{
    const double x = 2.0 * juce::jlimit (0.0f, 1.0f, p);
    return { std::pow (10.0, -3.0 * x * x * x / 20.0), std::pow (10.0, -3.0 * (2.0 - x) * (2.0 - x) * (2.0 - x) / 20.0) };
}

void DelayProcessor::writeCircular (juce::AudioBuffer<float>& ring, int pos, const juce::AudioBuffer<float>& src, int n, float g0, float g1,
                                    bool add) noexcept
{
    const int length = ring.getNumSamples();
    const int channels = juce::jmin (2, ring.getNumChannels(), src.getNumChannels());
    const int first = juce::jmin (n, length - pos);
    const float gMid = g0 + (g1 - g0) * (float) first / (float) n;
    for (int c = 0; c < channels; ++c)
    {
        if (add)
        {
            ring.addFromWithRamp (c, pos, src.getReadPointer (c), first, g0, gMid);
            if (n > first)
                ring.addFromWithRamp (c, 0, src.getReadPointer (c, first), n - first, gMid, g1);
        }
        else
        {
            ring.copyFromWithRamp (c, pos, src.getReadPointer (c), first, g0, gMid);
            if (n > first)
                ring.copyFromWithRamp (c, 0, src.getReadPointer (c, first), n - first, gMid, g1);
        }
    }
}

void DelayProcessor::readCircular (const juce::AudioBuffer<float>& ring, int pos, juce::AudioBuffer<float>& dest, int n, float g0, float g1,
                                   bool add) noexcept
{
    const int length = ring.getNumSamples();
    const int channels = juce::jmin (2, ring.getNumChannels(), dest.getNumChannels());
    const int first = juce::jmin (n, length - pos);
    const float gMid = g0 + (g1 - g0) * (float) first / (float) n;
    for (int c = 0; c < channels; ++c)
    {
        if (add)
        {
            dest.addFromWithRamp (c, 0, ring.getReadPointer (c, pos), first, g0, gMid);
            if (n > first)
                dest.addFromWithRamp (c, first, ring.getReadPointer (c), n - first, gMid, g1);
        }
        else
        {
            dest.copyFromWithRamp (c, 0, ring.getReadPointer (c, pos), first, g0, gMid);
            if (n > first)
                dest.copyFromWithRamp (c, first, ring.getReadPointer (c), n - first, gMid, g1);
        }
    }
}

void DelayProcessor::computeTimes (int n) noexcept
{
    const auto transport = sharedData->playHead.getPositionInfo();
    // The instance's own rate: the process-wide one may belong to another instance.
    const double rate = currentSampleRate;
    for (int i = 0; i < lines.size(); ++i)
    {
        auto* line = lines.getUnchecked (i);
        auto* time = getMidiParam (lineParam (i, timeK))->getValueObject();
        auto* offset = getMidiParam (lineParam (i, offsetK))->getValueObject();
        double d = toSamples (time->value.load(), time->units, transport, rate);
        double o = toSamples (offset->value.load(), offset->units, transport, rate);

        // Time plus offset never reaches past the line: one block stays free for the write.
        const double room = juce::jmax (0.0, (double) (line->delayBuffer.getNumSamples() - n));
        d = juce::jlimit (0.0, room, std::isfinite (d) ? d : 0.0);
        o = juce::jlimit (0.0, room - d, std::isfinite (o) ? o : 0.0);
        line->delaySamples = d;
        line->offsetSamples = o;
    }
}

void DelayProcessor::clearAfterPause() noexcept
{
    const auto now = clock();
    if (now - lastBlockTimeMs >= 501)
        for (auto* line : lines)
            if (! line->delayBuffer.hasBeenCleared())
                line->delayBuffer.clear();
    lastBlockTimeMs = now;
}

void DelayProcessor::writeInput (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // A missing right channel counts as silence, as in the mean of a stereo pair.
    auto* mean = inputMean.getWritePointer (0);
    if (buffer.getNumChannels() > 1)
    {
        juce::FloatVectorOperations::add (mean, buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        juce::FloatVectorOperations::multiply (mean, 0.5f, n);
    }
    else if (buffer.getNumChannels() == 1)
        juce::FloatVectorOperations::copyWithMultiply (mean, buffer.getReadPointer (0), 0.5f, n);
    else
        juce::FloatVectorOperations::clear (mean, n);

    for (auto* line : lines)
    {
        const int length = line->delayBuffer.getNumSamples();
        if (line->writePosition >= length)
            line->writePosition = std::fmod (line->writePosition, (double) length);
        writeCircular (line->delayBuffer, (int) line->writePosition, inputMean, n, 1.0f, 1.0f, false);
    }
}

void DelayProcessor::applyDry (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const auto dry = (float) dryLevel.get (valueOf (2), gainOf);
    if (buffer.getNumChannels() > 0 && n > 0 && ! buffer.hasBeenCleared())
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, 0, n, previousDryGain, dry);
    previousDryGain = dry;
}

void DelayProcessor::runLine (DelayLine& line, int index, double wetGain, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                              int n) noexcept
{
    // Wet scales a line once; below -100 dB in all, the line rests and keeps its content.
    const double lineGain = line.gain.get (valueOf (lineParam (index, gainK)), gainOf) * wetGain;
    if (lineGain < 0.00001)
        return;

    auto* panParam = getMidiParam (lineParam (index, panK));
    const auto [panLeft, panRight] = line.pan.get (panParam->getValue(), panGains);

    const int length = line.delayBuffer.getNumSamples();
    const int w = (int) line.writePosition;
    double d = line.delaySamples;
    if (d < n)
        d = line.delaySamples = n;

    if (! line.timeKnown)
    {
        line.previousDelaySamples = d;
        line.previousOffsetSamples = line.offsetSamples;
        line.fadeDone = line.fadeLength;
        line.timeKnown = true;
    }

    // A new time or offset (a tempo change moves both) starts a crossfade from the read at the
    // time and offset in use to one at the new ones. It runs for a fixed time across blocks; a
    // change that comes while it runs waits for its end, so a crossfade always joins two reads.
    const bool fading = line.fadeDone < line.fadeLength;
    if (! fading && (d != line.previousDelaySamples || line.offsetSamples != line.previousOffsetSamples))
    {
        line.fadeFromDelaySamples = line.previousDelaySamples;
        line.fadeFromOffsetSamples = line.previousOffsetSamples;
        line.previousDelaySamples = d;
        line.previousOffsetSamples = line.offsetSamples;
        line.fadeDone = 0;
    }

    auto& scratch = line.scratchBuffer;
    // Keeping the content would reallocate whenever a block is longer than the last.
    scratch.setSize (1, n, false, false, true);

    const auto readPosition = [&] (double time, double offset) { return ((int) (2.0 * length + w - time - offset)) % length; };
    line.writePosition = (double) (((int) (w + n)) % length);

    const int r = readPosition (line.previousDelaySamples, line.previousOffsetSamples);
    if (line.fadeDone < line.fadeLength)
    {
        const float g0 = (float) line.fadeDone / (float) line.fadeLength;
        line.fadeDone = juce::jmin (line.fadeLength, line.fadeDone + n);
        const float g1 = (float) line.fadeDone / (float) line.fadeLength;
        if (r >= 0)
            readCircular (line.delayBuffer, r, scratch, n, g0, g1, false);
        const int o = readPosition (line.fadeFromDelaySamples, line.fadeFromOffsetSamples);
        if (o >= 0)
            readCircular (line.delayBuffer, o, scratch, n, 1.0f - g0, 1.0f - g1, true);
    }
    else if (r >= 0)
        readCircular (line.delayBuffer, r, scratch, n, 1.0f, 1.0f, false);

    const float fb = juce::jmin (0.97f, valueOf (lineParam (index, feedbackK)) / 100.0f);
    const int f = ((int) (length + w - line.previousOffsetSamples)) % length;
    if (f >= 0)
        writeCircular (line.delayBuffer, f, scratch, n, line.previousFeedback, fb, true);
    line.previousFeedback = fb;

    // The line holds the mean of the two channels whose sum the pan gains take: they take the factor 2.
    float* const mean[] = { scratch.getWritePointer (0) };
    juce::AudioBuffer<float> meanBuffer (mean, 1, n);
    line.filter.processBlock (meanBuffer, midi);

    const double leftTarget = 2.0 * panLeft * lineGain, rightTarget = 2.0 * panRight * lineGain;
    if (buffer.getNumChannels() > 0)
    {
        buffer.addFromWithRamp (0, 0, scratch.getReadPointer (0), n, (float) line.previousLeftGain, (float) leftTarget);
        line.previousLeftGain = leftTarget;
        if (buffer.getNumChannels() > 1)
        {
            buffer.addFromWithRamp (1, 0, scratch.getReadPointer (0), n, (float) line.previousRightGain, (float) rightTarget);
            line.previousRightGain = rightTarget;
        }
    }
}

void DelayProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
        return;
    const int n = buffer.getNumSamples();
    if (n == 0 || lines.isEmpty() || lines[0]->delayBuffer.getNumSamples() == 0)
        return;
    // The base hands at most the prepared block; a caller that does not is refused rather than overrun.
    if (n > preparedBlock)
        return;
    // Fed back, one bad sample would come round for ever: the lines start again from silence.
    if (holdsInvalidSamples (buffer, 2, n))
    {
        for (auto* line : lines)
            line->delayBuffer.clear();
        buffer.clear();
        return;
    }

    computeTimes (n);
    clearAfterPause();
    writeInput (buffer, n);
    applyDry (buffer, n);
    const double wet = wetLevel.get (valueOf (1), gainOf);
    for (int i = 0; i < lines.size(); ++i)
        runLine (*lines.getUnchecked (i), i, wet, buffer, midi, n);
}
