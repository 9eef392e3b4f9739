#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <mutex>

/** Hands impulse responses to the audio thread without ever sharing a live convolution between
    threads. Each response gets a convolution of its own, read, built and prepared entirely on
    this object's loader thread; the finished convolution is published through one atomic slot,
    which the audio thread empties between blocks before crossfading to it. A convolution the
    audio thread no longer needs goes back through a second atomic slot and is destroyed by the
    loader. Every convolution therefore belongs to exactly one thread at a time, each hand-over
    being an atomic exchange: the audio thread takes no lock, allocates nothing and never waits.

    (juce::dsp::Convolution's own loading path writes a command slot that its audio callback
    reads unguarded; a convolution built here is never loaded again once published.) */
class ConvolutionHandover : private juce::Thread
{
public:
    /** Starts the loader thread. headSize: the uniform head of a non-uniform partitioning, 0 for a
        uniform one; both add no latency. */
    explicit ConvolutionHandover (int headSize = 0);
    /** Stops the loader and destroys every convolution. No block may be running. */
    ~ConvolutionHandover() override;

    /** Host's preparing thread, while no block runs: prepares the convolution in use and one
        waiting to be taken for the new rate and block size; one still being built is prepared
        again by the loader before it is published. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Message or load-save thread: a convolution of the file's first channel, trimmed,
        normalised and cut to maxLength samples of the file, is built on the loader thread. A
        newer request replaces one that has not started. */
    void load (const juce::File& file, size_t maxLength);

    /** Any thread: the next block starts with cleared tails; the response stays in use. */
    void requestReset() noexcept { resetWanted.store (true, std::memory_order_release); }

    /** Audio thread: clears the tails at once. Allocates nothing. */
    void resetNow() noexcept;

    /** Audio thread: convolves up to two channels of the block in place; takes a finished
        convolution first and crossfades to it over 50 ms. Returns false, leaving the block as it
        came, while no response has arrived. Allocates nothing, never waits. */
    bool process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The length of the response in use, 0 before the first; any thread. */
    int getCurrentLength() const noexcept { return currentLength.load (std::memory_order_acquire); }
    /** How many convolutions the loader has published (tests). */
    int getNumPublished() const noexcept { return published.load(); }

private:
    /** A convolution with its response length, owned by one thread at a time. */
    struct Loaded
    {
        std::unique_ptr<juce::dsp::Convolution> convolution;
        int length = 0;
    };

    struct Request
    {
        juce::File file;
        size_t maxLength = 0;
    };

    void run() override;
    void build (const Request& request);
    static void destroy (std::atomic<Loaded*>& slot);

    const int headSize;

    // Shared by the caller threads and the loader, never by the audio thread.
    std::mutex lock;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::uint64 generation = 0;
    std::optional<Request> request;

    // The two hand-over slots.
    std::atomic<Loaded*> pending { nullptr };
    std::atomic<Loaded*> retired { nullptr };

    // Audio thread (and prepare, while no block runs).
    Loaded* current = nullptr;
    Loaded* fading = nullptr;
    Loaded* toRetire = nullptr;
    int fadeLength = 1;
    int fadeRemaining = 0;
    juce::AudioBuffer<float> scratch;

    std::atomic<bool> resetWanted { false };
    std::atomic<int> currentLength { 0 };
    std::atomic<int> published { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionHandover)
};
