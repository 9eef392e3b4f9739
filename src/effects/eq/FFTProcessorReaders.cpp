// The analyser's readers' side: transforms and mel bands, run on the views' and the history's
// threads under the readers' lock, never on the audio thread.
#include "effects/eq/FFTProcessor.h"
#include "framework/globals.h"

void FFTProcessor::FFT_DataPipe::drainAndUnroll (int fftSize, float* dest)
{
    // The ring grows but never shrinks, so after a change to a smaller size it stays longer than
    // fftSize. The copies below write ring.size() samples, and dest must have room for them all.
    if (ring.size() < fftSize)
        ring.insertMultiple (ring.size(), 0.0f, fftSize - ring.size());
    if (queue != nullptr)
    {
        const int n = queue->readToArray (ring, ringIndex);
        // After the advance, ringIndex points at the oldest sample, which the next read will
        // overwrite first.
        ringIndex = (ringIndex + n) % ring.size();
    }
    // With a ring of 8 and ringIndex 3, tail is 5: samples 3 .. 7 go to dest 0 .. 4, then 0 .. 2
    // go to dest 5 .. 7.
    const int tail = ring.size() - ringIndex;
    std::copy (ring.begin() + ringIndex, ring.end(), dest);
    std::copy (ring.begin(), ring.begin() + ringIndex, dest + tail);
}

float FFTProcessor::readersSampleRate() const noexcept
{
    const double rate = sharedData->currentSampleRate.load();
    return (rate > 0.0 && std::isfinite (rate)) ? (float) rate : 44100.0f;
}

void FFTProcessor::calculateFFT (const float* input, juce::Array<std::complex<float>>& outBins, bool applyWindow, bool fullSpectrum)
{
    // The engine sets the length, so input must hold at least n samples. It is copied into the
    // work buffer because the transform overwrites its data.
    const int n = engine->getSize();
    if (workBufferFFT.size() != 2 * n)
    {
        workBufferFFT.clearQuick();
        workBufferFFT.insertMultiple (0, 0.0f, 2 * n);
    }

    auto* work = workBufferFFT.getRawDataPointer();
    std::copy (input, input + n, work);
    std::fill (work + n, work + 2 * n, 0.0f);
    if (applyWindow)
        juce::FloatVectorOperations::multiply (work, window.getRawDataPointer(), juce::jmin (n, window.size()));

    // The flag asks for the non-negative frequencies only, so bins above n / 2 carry meaning only
    // with fullSpectrum, though outBins has n entries either way.
    engine->performRealOnlyForwardTransform (work, ! fullSpectrum);

    if (outBins.size() != n)
        outBins.resize (n);
    for (int k = 0; k < n; ++k)
        outBins.setUnchecked (k, { work[2 * k], work[2 * k + 1] });
}

void FFTProcessor::buildMelSpec (const juce::Array<std::complex<float>>& inBins, float* out, int numBands, float sampleRate,
                                 juce::Array<float>* phaseOut, bool logarithmic)
{
    const int n = inBins.size();
    const int half = n / 2;
    const float nyquist = sampleRate / 2.0f;
    if (phaseOut != nullptr && phaseOut->size() < numBands)
        phaseOut->resize (numBands);

    for (int b = 0; b < numBands; ++b)
    {
        // Each triangle peaks at its band's centre and falls to 0 at the next band's centre, with
        // the same width in Hz on the lower side.
        const float centre = AudioSpectrumMel.convertFrom0to1 ((float) b / (float) numBands);
        const float width = AudioSpectrumMel.convertFrom0to1 ((float) (b + 1) / (float) numBands) - centre;
        // At 2048 points and 44100 Hz the bins lie 21.5 Hz apart. A centre of 100 Hz with a width
        // of 5 Hz gives lo = 5 and hi = 4, so no bin falls inside and the band reads -1.
        const int lo = (int) std::ceil ((centre - width) / nyquist * (float) half);
        const int hi = (int) std::floor ((centre + width) / nyquist * (float) half);
        if (hi < lo)
        {
            // The band's entry in phaseOut is not written here and keeps its earlier value.
            out[b] = -1.0f;
            continue;
        }

        float value = 0.0f;
        std::complex<float> sum;
        for (int k = juce::jmax (0, lo); k <= juce::jmin (hi, half); ++k)
        {
            const float d = std::abs (centre - (float) k / (float) half * nyquist);
            if (d >= width)
                continue;
            // With a centre of 1000 Hz and a width of 40 Hz, a bin at 1010 Hz weighs 0.75.
            const float weight = 1.0f - d / width;
            const auto bin = k < n ? inBins.getUnchecked (k) : std::complex<float>();
            // Magnitudes are added one by one so that bins of opposite phase do not cancel in the
            // level; the complex sum serves the phase alone.
            value += std::abs (bin) * weight;
            sum += bin * weight;
        }
        if (phaseOut != nullptr)
            phaseOut->set (b, std::atan2 (sum.imag(), sum.real()));
        // Adding 1 keeps a silent band at 0 instead of minus infinity.
        out[b] = logarithmic ? std::log10 (value + 1.0f) : value;
    }
}

const float* FFTProcessor::getMelSpectrum (int numBands)
{
    const juce::ScopedLock sl (readersLock);
    const int n = size.load();
    // Growing may move the storage, so a pointer from an earlier call must not be used after this
    // one.
    if (melOutput.size() < numBands)
        melOutput.insertMultiple (melOutput.size(), 0.0f, numBands - melOutput.size());
    if (inputPipe.queue == nullptr || inputPipe.queue->getNumReady() <= n / 8)
        return melOutput.getRawDataPointer();

    // drainAndUnroll writes the whole ring, which can be longer than n after the size was reduced.
    const int ringLength = juce::jmax (n, inputPipe.ring.size());
    if (readersBuffer.getNumChannels() < 2 || readersBuffer.getNumSamples() < ringLength)
        readersBuffer.setSize (2, ringLength, false, true, false);
    inputPipe.drainAndUnroll (n, readersBuffer.getWritePointer (0));
    calculateFFT (readersBuffer.getReadPointer (0), bins, true);
    buildMelSpec (bins, melOutput.getRawDataPointer(), numBands, readersSampleRate(), nullptr, true);
    return melOutput.getRawDataPointer();
}

float FFTProcessor::differenceValue (float a, float b) noexcept
{
    if (b == -1.0f)
        return 0.0f;
    // The sign tells which side is louder: a = 0, b = 9 gives log10(10) = 1, and a = 9, b = 0
    // gives -1.
    const float d = std::log10 (1.0f + std::abs (b - a));
    return b < a ? -d : d;
}

const float* FFTProcessor::getMelDifference (int numBands)
{
    const juce::ScopedLock sl (readersLock);
    const int n = size.load();
    const int ringLength = juce::jmax (n, inputPipe.ring.size(), secondPipe.ring.size());
    if (readersBuffer.getNumChannels() < 2 || readersBuffer.getNumSamples() < ringLength)
        readersBuffer.setSize (2, ringLength, false, true, false);
    if (melOutput.size() < numBands)
        melOutput.insertMultiple (melOutput.size(), 0.0f, numBands - melOutput.size());
    if (differenceScratch.size() < numBands)
        differenceScratch.insertMultiple (differenceScratch.size(), 0.0f, numBands - differenceScratch.size());

    // The input pipe's fill decides for both, so the two are drained together. Otherwise the
    // samples already in readersBuffer are transformed again.
    if (inputPipe.queue != nullptr && inputPipe.queue->getNumReady() > n / 8)
    {
        inputPipe.drainAndUnroll (n, readersBuffer.getWritePointer (0));
        secondPipe.drainAndUnroll (n, readersBuffer.getWritePointer (1));
    }

    const float rate = readersSampleRate();
    auto* a = differenceScratch.getRawDataPointer();
    auto* b = melOutput.getRawDataPointer();
    // Both transforms share bins, so the first must be reduced into a before the second overwrites
    // it. The bands stay linear here because differenceValue takes the logarithm itself.
    calculateFFT (readersBuffer.getReadPointer (0), bins, true);
    buildMelSpec (bins, a, numBands, rate, nullptr, false);
    calculateFFT (readersBuffer.getReadPointer (1), bins, true);
    buildMelSpec (bins, b, numBands, rate, nullptr, false);
    for (int i = 0; i < numBands; ++i)
        b[i] = differenceValue (a[i], b[i]);
    return b;
}
