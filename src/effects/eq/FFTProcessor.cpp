// The analyser's audio side and its resolution: what the audio thread does each block, and how
// the buffers it writes are replaced without it ever waiting or freeing.
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FFTGraphView.h"

namespace
{
constexpr int minSize = 16, maxSize = 65536;
constexpr int minMixLength = 256;

// A single NaN or infinity in the queue would spread through the transform to every bin.
float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
}   // namespace

void FFTProcessor::AudioPassCounter::waitForAudioToMoveOn() const noexcept
{
    // Every pass that began before the new pointer was published ends with completed moving on.
    const auto seen = completed.load();
    // Waiting for depth 0 alone could go on for long when blocks follow closely, so a change in
    // completed ends the wait too. A pass that starts after the caller has published its pointer
    // loads the new one and need not be waited for.
    while (depth.load() != 0 && completed.load() == seen)
        juce::Thread::yield();
}

FFTProcessor::BarBuffer::BarBuffer (int length) : numSamples (juce::jmax (1, length))
{
    for (auto& channel : channels)
    {
        // Before C++20, atomics made this way hold indeterminate values, so each one is stored as
        // 0 explicitly.
        channel.reset (new std::atomic<float>[(size_t) numSamples]);
        for (size_t i = 0; i < (size_t) numSamples; ++i)
            channel[i].store (0.0f, std::memory_order_relaxed);
    }
}

void FFTProcessor::BarBuffer::clear() noexcept
{
    // isClear is left to the caller; captureBar sets it after this returns.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            setSample (c, i, 0.0f);
}

bool FFTProcessor::BarBuffer::isSilent() const noexcept
{
    // While the audio thread is writing, the answer can mix samples from before and after a block.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (getSample (c, i) != 0.0f)
                return false;
    return true;
}

FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    enabledParam.setRange (0.0f, 1.0f);
    enabledParam.getValueObject()->integersOnly = true;
    enabledParam.updateValue (1.0f, false, 0.0);

    // size is still 0 here, so this call builds the engine, buffers and queues instead of
    // returning early.
    setResolution (2048);
    pluginType = fftType;
    initParams();
}

FFTProcessor::~FFTProcessor()
{
    // Deferred work calls provideBarBuffer, which uses members of this class, so it is stopped
    // before they are destroyed.
    stopDeferredWork();
    stopBackgroundWork();
}

const juce::String FFTProcessor::getName() const { return "FFT Processor"; }
void FFTProcessor::releaseResources() {}
bool FFTProcessor::hasEditor() const { return true; }
juce::Component* FFTProcessor::createNativeUI() { return new FFTGraphView (this); }

void FFTProcessor::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    // A maximum block of 512 gives 1024 samples. A longer block still works, as queueMonoMix
    // splits it.
    mixBuffer.setSize (2, juce::jmax (minMixLength, 2 * maxBlockSize), false, true, false);
    // The bar length depends on the sample rate, so it is worked out again.
    if (barCapture.load())
        setBarCapture (true);
}

void FFTProcessor::setBarCapture (bool shouldCapture)
{
    if (shouldCapture)
    {
        // The buffer is made before the flag goes up, so the audio thread normally finds it in its
        // first captured block. Switching off leaves the buffer in place for readers.
        wantedBarLength = barLengthFor (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load());
        provideBarBuffer();
    }
    barCapture = shouldCapture;
}

//==============================================================================
void FFTProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A disabled analyser also stops stamping lastBlockTime, so a view sees it as inactive after
    // 100 ms and fades out.
    if (enabledParam.getValueObject()->value.load() == 0.0f)
        return;

    // The pass must open before any published pointer is loaded and close after its last use; a
    // thread replacing a queue or bar relies on this before it frees the old one.
    audioPass.enter();
    lastBlockTime = juce::Time::getMillisecondCounter();
    queueMonoMix (buffer);
    if (barCapture.load (std::memory_order_relaxed))
        captureBar (buffer);
    audioPass.leave();
}

void FFTProcessor::queueMonoMix (const juce::AudioBuffer<float>& buffer) noexcept
{
    auto* queue = inputPipe.live.load();
    const int chunkLength = mixBuffer.getNumSamples();
    if (queue == nullptr || chunkLength == 0 || buffer.getNumChannels() == 0)
        return;

    const int numSamples = buffer.getNumSamples();
    // With a size of 2048, a block of 4096 gives n = 2047 and starts at sample 2049; older samples
    // would fall outside the next transform anyway.
    const int n = juce::jmin (numSamples, size.load (std::memory_order_relaxed) - 1);
    const bool stereo = buffer.getNumChannels() > 1;
    auto* mix = mixBuffer.getWritePointer (0);

    // Longer blocks go through the mix buffer in pieces, so it never grows here.
    for (int done = 0; done < n; done += chunkLength)
    {
        const int len = juce::jmin (chunkLength, n - done);
        const int from = numSamples - n + done;
        const float* left = buffer.getReadPointer (0, from);
        const float* right = stereo ? buffer.getReadPointer (1, from) : nullptr;
        for (int i = 0; i < len; ++i)
            mix[i] = stereo ? 0.5f * (finiteOrZero (left[i]) + finiteOrZero (right[i])) : finiteOrZero (left[i]);
        queue->writeTo (mix, len);
    }
}

void FFTProcessor::captureBar (const juce::AudioBuffer<float>& buffer) noexcept
{
    auto* bar = liveBar.load();
    const auto position = sharedData->playHead.getPositionInfo();

    // isClear makes a stopped transport silence the bar once rather than in every block.
    if (! position.getIsPlaying())
    {
        if (bar != nullptr && ! bar->isClear)
        {
            bar->clear();
            bar->isClear = true;
        }
        barWritePosition = 0;
        return;
    }

    const int length = barLengthFor (position, sharedData->currentSampleRate.load (std::memory_order_relaxed));
    if (bar == nullptr || bar->getNumSamples() != length)
    {
        // Capture pauses until a buffer of the new length is made off this thread.
        wantedBarLength = length;
        // wantedBarLength is stored first because the deferred call, provideBarBuffer, reads it to
        // choose the size.
        requestDeferredWork();
        return;
    }

    const auto time = position.getTimeInSamples().orFallback (0);
    // The transport's time can be negative, and so can the remainder. Time -100 in a bar of 88200
    // gives -100 + 88200 = 88100.
    const int start = (int) (((time % length) + length) % length);
    const int numSamples = buffer.getNumSamples();
    // A mono block writes channel 0 only. A block that runs past the end of the bar continues at
    // its start.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        const float* in = buffer.getReadPointer (c);
        for (int i = 0, p = start; i < numSamples; ++i)
        {
            bar->setSample (c, p, finiteOrZero (in[i]));
            if (++p == length)
                p = 0;
        }
    }
    bar->isClear = false;
    // The sum is made in 64 bits so that it cannot overflow. A start of 88000 plus 512 samples in
    // a bar of 88200 gives 312.
    barWritePosition = (int) ((start + (juce::int64) numSamples) % length);
}

int FFTProcessor::barLengthFor (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    const auto signature = position.getTimeSignature();
    // The negated comparison also catches a NaN rate.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! signature.hasValue())
        return 44100;

    const double bpm = position.getBpm().orFallback (0.0);
    // At 120 bpm in 4/4 and 44100 Hz this is 0.5 s x 4 beats, or 88200 samples.
    const double secondsPerBeat = (std::isfinite (bpm) && bpm > 0.0) ? 60.0 / bpm : 0.5;
    const int beats = juce::jlimit (2, 20, signature->numerator);
    // A crawling tempo would ask for gigabytes; a minute of audio is more than any bar needs.
    return (int) juce::jlimit (1.0, sampleRate * 60.0, sampleRate * secondsPerBeat * beats);
}

FFTProcessor::BarBuffer::Ptr FFTProcessor::getBarBuffer()
{
    // The lock covers copying the pointer against a swap in provideBarBuffer; the returned
    // reference then keeps the bar alive after it is replaced.
    const juce::ScopedLock sl (barSwapLock);
    return barHolder;
}

void FFTProcessor::provideBarBuffer()
{
    const int wanted = wantedBarLength.load();
    if (wanted <= 0)
        return;

    // Declared outside the locked scope so that the replaced bar outlives the wait below and is
    // released only on return.
    BarBuffer::Ptr old;
    {
        const juce::ScopedLock sl (barSwapLock);
        // Checked under the lock because two threads may answer the same request; the second finds
        // the length already right.
        if (barHolder != nullptr && barHolder->getNumSamples() == wanted)
            return;
        BarBuffer::Ptr fresh = new BarBuffer (wanted);
        old = barHolder;
        barHolder = fresh;
        // liveBar owns nothing; barHolder keeps the object alive for the audio thread.
        liveBar = fresh.get();
    }
    // The audio thread may still be writing the old bar in the block it is in.
    audioPass.waitForAudioToMoveOn();
}

void FFTProcessor::writeSecondPipe (const float* samples, int numSamples) noexcept
{
    // This is a pass of its own because setResolution may replace the second queue at the same
    // moment.
    audioPass.enter();
    if (auto* queue = secondPipe.live.load())
        queue->writeTo (samples, numSamples);
    audioPass.leave();
}

//==============================================================================
void FFTProcessor::setResolution (int requested)
{
    // Clamping comes first, so 3000 becomes 4096, 10 becomes 16 and 100000 becomes 65536.
    const int newSize = juce::nextPowerOfTwo (juce::jlimit (minSize, maxSize, requested));
    if (newSize == size.load())
        return;

    // Everything new is made before any lock is taken, so no reader waits for an allocation.
    auto newEngine = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 (newSize)));
    juce::Array<float> newWork, newWindow, newMel;
    juce::Array<std::complex<float>> newBins;
    newWork.ensureStorageAllocated (4 * newSize);
    // The real-only transform works in place and needs room for 2 x size floats.
    newWork.insertMultiple (0, 0.0f, 2 * newSize);
    newBins.ensureStorageAllocated (2 * newSize);
    newBins.insertMultiple (0, {}, newSize);
    newMel.insertMultiple (0, 0.0f, newSize);
    newWindow.resize (newSize);
    // A Hann window with period newSize: 0 at index 0 and 1 at newSize / 2.
    for (int i = 0; i < newSize; ++i)
        newWindow.set (i, 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) newSize)));
    LockFreeQueue::Ptr newInput = new LockFreeQueue(), newSecond = new LockFreeQueue();
    newInput->setTotalSize (2 * newSize);
    newSecond->setTotalSize (2 * newSize);

    {
        const juce::ScopedLock callback (getCallbackLock());
        const juce::ScopedLock readers (readersLock);
        // Another thread may have set this very size while the buffers were being made.
        if (newSize == size.load())
            return;
        // The swaps leave the old objects in the locals, which are destroyed on return, so nothing
        // is freed while the locks are held. The pipes' rings are not replaced; drainAndUnroll
        // grows them when needed.
        std::swap (engine, newEngine);
        workBufferFFT.swapWith (newWork);
        bins.swapWith (newBins);
        window.swapWith (newWindow);
        melOutput.swapWith (newMel);
        std::swap (inputPipe.queue, newInput);
        std::swap (secondPipe.queue, newSecond);
        inputPipe.live = inputPipe.queue.get();
        secondPipe.live = secondPipe.queue.get();
        size = newSize;
    }

    // The old queues (now in newInput, newSecond) go when this returns, after the audio
    // thread has left any block in which it may have loaded them.
    audioPass.waitForAudioToMoveOn();
    // Sent after both locks are released, so listeners are never called under them.
    sendChangeMessage();
}
