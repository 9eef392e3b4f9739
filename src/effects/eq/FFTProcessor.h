#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "parameters/DeferredNotifier.h"

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <complex>

/** The spectrum analyser that effects embed and feed with their blocks, and the internal effect
    of type 12. The audio thread only mixes each block to mono and queues it (and, with bar
    capture on, copies it into the bar buffer); the transforms run on the readers' threads.

    Threads: the audio thread runs processBlock_internal and takes no lock. Readers (views on the
    message thread, the spectrum history's thread, setResolution) share the engine, work buffer,
    bins, window, mel output and pipe rings under readersLock. Lock order: callback lock,
    readersLock, then a history's frames lock. */
class FFTProcessor : public InternalPlugin,
                     private DeferredNotifier::Client
{
public:
    /** One stream of mono samples from the audio thread to the readers. */
    struct FFT_DataPipe
    {
        /** The queue the readers drain; replaced whole on a resolution change. Readers' lock. */
        LockFreeQueue::Ptr queue;
        /** The queue the audio thread writes: the same object, published for a lock-free load. */
        std::atomic<LockFreeQueue*> live { nullptr };
        /** The reader's circular copy of the newest samples, and its next write index. Readers' lock. */
        juce::Array<float> ring;
        int ringIndex = 0;

        /** Drains the queue into the ring (grown to size) and unrolls it oldest-first into dest,
            which holds at least the ring's size. Readers' lock. */
        void drainAndUnroll (int size, float* dest);
    };

    /** One bar of captured stereo audio, replaced whole when the bar length changes. Its
        samples are relaxed atomics: the readiness rule keeps the history away from what the
        audio thread writes, and a history that falls a whole bar behind still reads whole
        samples, never a torn one. */
    struct BarBuffer : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<BarBuffer>;
        explicit BarBuffer (int length);

        int getNumSamples() const noexcept { return numSamples; }
        float getSample (int channel, int index) const noexcept { return channels[(size_t) channel][(size_t) index].load (std::memory_order_relaxed); }
        void setSample (int channel, int index, float value) noexcept { channels[(size_t) channel][(size_t) index].store (value, std::memory_order_relaxed); }
        /** Audio thread: silences the whole bar. */
        void clear() noexcept;
        /** True when every sample is 0. Any thread. */
        bool isSilent() const noexcept;

        /** Audio thread only: true while the buffer holds silence. */
        bool isClear = true;

    private:
        int numSamples;
        std::array<std::unique_ptr<std::atomic<float>[]>, 2> channels;
    };

    /** Counts the audio thread's passes through the block, so that a thread that swapped a
        buffer away can tell when the audio thread no longer holds the old one. */
    struct AudioPassCounter
    {
        /** Audio thread: around every use of a published pointer; passes may nest. */
        void enter() noexcept { depth.fetch_add (1); }
        void leave() noexcept
        {
            completed.fetch_add (1);
            depth.fetch_sub (1);
        }
        /** Any thread but the audio one, after publishing a new pointer: returns once no pass
            that may have loaded the old one is still running. */
        void waitForAudioToMoveOn() const noexcept;

    private:
        std::atomic<int> depth { 0 };
        std::atomic<juce::uint32> completed { 0 };
    };

    /** Builds the analyser at 2048 points with its two pipes. Message thread. */
    FFTProcessor();
    ~FFTProcessor() override;

    /** "FFT Processor". */
    const juce::String getName() const override;
    void releaseResources() override;
    bool hasEditor() const override;
    /** Sizes the mix buffer; with bar capture on, also the bar buffer. Message thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Queues the block's mono mix (newest size - 1 samples) and captures the bar; the audio
        passes unchanged. Audio thread; no lock, no allocation, whatever the block length. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new FFTGraphView on this analyser; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** Sets the FFT size to the smallest power of two >= requested (16 .. 65536). A new size
        gets new queues, engine and buffers, made before any lock is taken, swapped in under the
        callback and readers' locks, and the old queues are let go once the audio thread has
        moved on; then a change message. The same size changes nothing. Any thread but the audio one. */
    void setResolution (int requested);
    /** The current FFT size. Any thread. */
    int getSize() const noexcept { return size.load(); }

    /** Transforms the first size samples of input into bins (size values). The non-negative
        half only, unless fullSpectrum. Caller holds readersLock. */
    void calculateFFT (const float* input, juce::Array<std::complex<float>>& outBins, bool applyWindow, bool fullSpectrum = false);
    /** Reduces bins to numBands triangular mel bands over 20 Hz .. 20 kHz; a band holding no
        bin reads -1. Optionally the bands' phases; log10(1 + x) when logarithmic. Any thread. */
    static void buildMelSpec (const juce::Array<std::complex<float>>& bins, float* out, int numBands, float sampleRate,
                              juce::Array<float>* phaseOut, bool logarithmic);
    /** The log mel spectrum of the newest size samples of the input pipe, or the previous
        result when at most size / 8 new samples arrived. Caller holds readersLock while it uses
        the pointer. Message thread (views). */
    const float* getMelSpectrum (int numBands);
    /** The difference style's values: log10(1 + |B - A|), signed, of the second pipe's (B)
        against the input pipe's (A) bands; 0 where B holds no bin. Caller holds readersLock. */
    const float* getMelDifference (int numBands);
    /** The signed difference value of one band. */
    static float differenceValue (float a, float b) noexcept;

    /** Bar capture on or off; on makes the bar buffer. Message thread. */
    void setBarCapture (bool shouldCapture);
    /** The bar's length in samples under a transport at a sample rate: 44100 without a
        time signature or rate, else rate x 60 / bpm (0.5 s without a valid tempo) x the
        numerator clamped to 2..20, at most a minute. Any thread. */
    static int barLengthFor (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;
    /** The bar buffer now in use (may be null); readers keep the reference while they read. Any thread. */
    BarBuffer::Ptr getBarBuffer();
    /** Makes and swaps in a bar buffer of the length the audio thread asks for, if it differs.
        Any thread but the audio one; the history's thread and the message thread call it. */
    void provideBarBuffer();

    /** Writes a second signal into the second pipe (the difference style's B). Audio thread. */
    void writeSecondPipe (const float* samples, int numSamples) noexcept;

    std::atomic<bool> barCapture { false };
    /** Just after the last captured block, in the bar buffer. */
    std::atomic<int> barWritePosition { 0 };
    /** juce::Time::getMillisecondCounter() at the last block. */
    std::atomic<juce::uint32> lastBlockTime { 0 };

    /** The readers' lock, see the class comment. */
    juce::CriticalSection readersLock;
    FFT_DataPipe inputPipe, secondPipe;
    /** Readers' state, under readersLock. */
    std::unique_ptr<juce::dsp::FFT> engine;
    juce::Array<float> workBufferFFT;
    juce::Array<std::complex<float>> bins;
    juce::Array<float> window;
    juce::Array<float> melOutput;
    juce::AudioBuffer<float> readersBuffer;

    static constexpr INTERNAL_PLUGIN_TYPE fftType = 12;

private:
    void handleDeferredWork() override { provideBarBuffer(); }
    /** Mixes the newest size - 1 samples to mono and queues them. */
    void queueMonoMix (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Copies the block into the bar at the transport's place, or clears the bar when stopped. */
    void captureBar (const juce::AudioBuffer<float>& buffer) noexcept;
    /** The transform's sample rate: the shared one, 44100 when it is not valid. */
    float readersSampleRate() const noexcept;

    std::atomic<int> size { 0 };
    AudioPassCounter audioPass;
    juce::AudioBuffer<float> mixBuffer;

    juce::CriticalSection barSwapLock;
    BarBuffer::Ptr barHolder;
    std::atomic<BarBuffer*> liveBar { nullptr };
    std::atomic<int> wantedBarLength { 0 };
    juce::Array<float> differenceScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
