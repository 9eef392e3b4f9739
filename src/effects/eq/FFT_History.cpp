/*
 * Follows the host's bar on a background thread and fills a ring of 128 analysis frames from the
 * captured audio. Each turn of the thread refreshes the frames if the analyser reported a change,
 * then works from the current frame towards the transport's place, waiting where audio is still
 * being written. A frame is mixed, transformed and compared with its predecessor in the scratch
 * frame, then swapped into the ring, so the frames lock isn't held during the transform.
 */
#include "effects/eq/FFT_History.h"

namespace
{
constexpr int pollMs = 2;
/** How often the thread looks while no audio arrives (the transport stopped, the effect not
    played): there is nothing to analyse, and the first frames of new audio wait at most this. */
constexpr int idlePollMs = 40;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Where the transport is in its bar, 0 .. 1 (1 itself counting as 0); 0 at a tempo of 0. */
double barPhase (const juce::AudioPlayHead::PositionInfo& position)
{
    if (position.getBpm().orFallback (120.0) == 0.0)
        return 0.0;
    const auto signature = position.getTimeSignature();
    const int beats = signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2;
    const double ppq = position.getPpqPosition().orFallback (0.0);
    if (! std::isfinite (ppq))
        return 0.0;
    // At 5 quarter notes with a numerator of 4, fmod gives 1 and the phase is 0.25; a negative
    // position is held to 0.
    const double phase = juce::jlimit (0.0, 1.0, std::fmod (ppq, (double) beats) / beats);
    return phase >= 1.0 ? 0.0 : phase;
}
}   // namespace

FFT_History::FFT_History (FFTProcessor& analyser)
    : juce::Thread ("Frame Allocator"), source (analyser)
{
    refreshFrames();
    source.addChangeListener (this);
}

FFT_History::~FFT_History()
{
    // Listening ends first, so no new message reaches an object that is going away; notify then
    // cuts the thread's wait short, and the endless timeout keeps the members alive until run has
    // returned.
    source.removeChangeListener (this);
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void FFT_History::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (isThreadRunning())
    {
        refreshPending = true;
        notify();
    }
    else
    {
        refreshFrames();
    }
}

void FFT_History::run()
{
    int lastWritePosition = -1;
    while (! threadShouldExit())
    {
        if (refreshPending.load())
            refreshFrames();
        source.provideBarBuffer();
        process_frames();
        // Every block the audio thread captures moves the write position on.
        const int written = source.barWritePosition.load();
        const bool audioArrived = written != lastWritePosition;
        lastWritePosition = written;
        wait (audioArrived ? pollMs : idlePollMs);
    }
}

void FFT_History::refreshFrames()
{
    // Cleared before the size is read, so a change that arrives during the refresh sets it again
    // and brings another one.
    refreshPending = false;
    const juce::ScopedLock callback (source.getCallbackLock());
    const int n = source.getSize();

    frames.ensureStorageAllocated (2 * numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        // Made outside the frames lock, swapped in under it: the spectrogram never waits for an allocation.
        auto fresh = std::make_unique<FFT_Frame> (n);
        // Declared after fresh, so the lock is released first and the old arrays now in fresh are
        // freed outside it.
        const juce::ScopedLock sl (frames.getLock());
        if (i < frames.size())
            frames.getUnchecked (i)->swapWith (*fresh);
        else
            frames.add (fresh.release());
    }
    const juce::ScopedLock sl (frames.getLock());
    frames.removeRange (numFrames, frames.size() - numFrames);
}

int FFT_History::frameStart (int frame, int barLength) noexcept
{
    // Multiplied before dividing, in 64 bits against overflow: frame 127 of 88200 samples starts
    // at 87510.
    return (int) ((juce::int64) frame * barLength / numFrames);
}

bool FFT_History::isWindowReady (int start, int fftSize, int barSamples, int writePosition) noexcept
{
    const int end = start + fftSize;
    if (end <= barSamples)
        return ! (start <= writePosition && writePosition < end);
    // The window wraps: with start 900, 200 points and a bar of 1000 it ends at 100, so it is
    // ready while the write position is in 100 .. 899.
    return writePosition < start && writePosition >= end % barSamples;
}

void FFT_History::process_frames()
{
    const auto position = sharedData->playHead.getPositionInfo();
    if (! position.getIsPlaying())
    {
        // The audio thread clears the bar when the host stops; only the frame goes back here.
        currentFrame = 0;
        return;
    }

    const int barLength = FFTProcessor::barLengthFor (position, sharedData->currentSampleRate.load());
    const int target = juce::jlimit (0, numFrames - 1, (int) (barPhase (position) * numFrames));
    auto bar = source.getBarBuffer();
    if (bar == nullptr || bar->getNumSamples() != barLength)
        return;

    // The target is fixed on entry and isn't analysed itself: from frame 126 to target 2 the loop
    // does 126, 127, 0 and 1.
    while (currentFrame.load() != target)
    {
        if (threadShouldExit())
            return;

        const int c = currentFrame.load();
        if (! isWindowReady (frameStart (c, barLength), source.getSize(), barLength, source.barWritePosition.load()))
        {
            // Without this check the loop could go on waiting for audio that a stopped host
            // doesn't deliver.
            if (! sharedData->playHead.getPositionInfo().getIsPlaying())
                return;
            wait (pollMs);
            continue;
        }

        analyseFrame (c, barLength, *bar);
        currentFrame = (c + 1) % numFrames;
    }
}

bool FFT_History::analyseFrame (int c, int barLength, FFTProcessor::BarBuffer& bar)
{
    const int hop = barLength / numFrames;
    const int s0 = c * hop;
    const int barSamples = bar.getNumSamples();

    {
        const juce::ScopedLock readers (source.readersLock);
        const int n = source.getSize();
        {
            const juce::ScopedLock sl (frames.getLock());
            if (c >= frames.size() || frames.getUnchecked (c)->spectrum.size() != n)
                return false;   // a refresh to the new size is pending
        }
        if (scratch.spectrum.size() != n)
            scratch.set_FFT_Res (n);

        auto* x = scratch.timeDomain.getRawDataPointer();
        for (int i = 0; i < n; ++i)
        {
            const int p = (s0 + i) % barSamples;
            // Both channels at half weight make a mono signal; the modulo carries a window past
            // the bar's end on to its first samples.
            x[i] = 0.5f * bar.getSample (0, p) + 0.5f * bar.getSample (1, p);
        }
        std::fill (x + n, x + 2 * n, 0.0f);
        source.calculateFFT (x, scratch.spectrum, true, true);
    }

    // Only this thread writes frames, so the previous one is read without the lock.
    const int n = scratch.spectrum.size();
    deriveValues (*frames.getUnchecked ((c + numFrames - 1) % numFrames), hop, n);
    scratch.analysisSerial = ++serial;

    const juce::ScopedLock sl (frames.getLock());
    // The swap leaves the frame's old arrays in scratch for the next step to overwrite; the size
    // check above means they already fit.
    frames.getUnchecked (c)->swapWith (scratch);
    return true;
}

void FFT_History::deriveValues (const FFT_Frame& previous, int hop, int fftSize)
{
    for (int k = 0; k < fftSize / 2; ++k)
    {
        const auto x = scratch.spectrum.getUnchecked (k);
        const float m = std::abs (x);
        const float phi = std::atan2 (x.imag(), x.real());
        const bool hasPrevious = k < previous.bins.size();
        const float mPrev = hasPrevious ? previous.bins.getReference (k).magnitude : 0.0f;
        const float phiPrev = hasPrevious ? previous.bins.getReference (k).phase : 0.0f;
        // Adding a full turn keeps the difference positive before fmod: from 3 to -3 radians gives
        // 0.283, not -6.
        const float d = std::fmod (phi - phiPrev + twoPi, twoPi);
        // The advance a steady tone at the bin's centre would show over one hop: bin 1, hop 1024
        // and 4096 points give a quarter turn.
        const float expected = std::fmod (twoPi * (float) k * (float) hop / (float) fftSize, twoPi);
        scratch.bins.setUnchecked (k, { m, phi, m - mPrev, d, (expected - d) / juce::MathConstants<float>::pi });
        scratch.magnitudeChange.setUnchecked (k, m - mPrev);
    }

    const double rate = sharedData->currentSampleRate.load();
    FFTProcessor::buildMelSpec (scratch.spectrum, scratch.mel.getRawDataPointer(), FFT_Frame::numMelBands,
                                rate > 0.0 ? (float) rate : 44100.0f, nullptr, true);
    for (int b = 0; b < FFT_Frame::numMelBands; ++b)
    {
        const float m = scratch.mel.getUnchecked (b);
        scratch.melChange.setUnchecked (b, m == -1.0f ? -1.0f : m - previous.mel[b]);
    }
    computeMfcc();
}

void FFT_History::computeMfcc()
{
    // The even extension of the 128 bands turns the 256-point transform into their cosine transform.
    std::fill (cepstrumWork.begin(), cepstrumWork.end(), 0.0f);
    for (int i = 0; i < FFT_Frame::numMelBands; ++i)
        cepstrumWork[(size_t) i] = cepstrumWork[(size_t) (255 - i)] = scratch.mel.getUnchecked (i);
    cepstrumEngine.performRealOnlyForwardTransform (cepstrumWork.data(), true);

    scratch.mfcc.setUnchecked (0, 0.0f);
    for (int k = 1; k < FFT_Frame::numMfcc; ++k)
    {
        // The extended bands mirror about half a sample before index 0, which turns bin k by pi k
        // / 256. Turning it back leaves a real value: twice the sum of band i times cos (pi k (2i
        // + 1) / 256).
        const float theta = juce::MathConstants<float>::pi * (float) k / 256.0f;
        scratch.mfcc.setUnchecked (k, cepstrumWork[(size_t) (2 * k)] * std::cos (theta) + cepstrumWork[(size_t) (2 * k + 1)] * std::sin (theta));
    }
}
