#pragma once

#include "effects/eq/FFT_Frame.h"
#include "effects/eq/FFTProcessor.h"

/** Turns the bar its analyser captures into a ring of 128 frames, one per equal step of the
    host's bar. Its "Frame Allocator" thread follows the shared transport's place in the bar and
    analyses each step once the audio for it has been captured.

    Threads: the thread runs run, refreshFrames and process_frames; the message thread
    (change messages, the spectrogram) only reads. Only the history's thread writes a frame:
    it analyses into a scratch frame and swaps it in under the frames lock, so a reader that
    holds the frames lock always sees a whole frame. Locks, in this order: the analyser's
    callback lock (refreshFrames), its readers' lock (analysis), the frames lock. */
class FFT_History : public juce::ChangeListener,
                    public juce::Thread
{
public:
    static constexpr int numFrames = 128;

    /** A history of the analyser's bar: frames made, thread not started. Message thread. */
    explicit FFT_History (FFTProcessor& analyser);
    /** Signals the thread, waits for it, stops listening. Message thread. */
    ~FFT_History() override;

    /** The analyser changed its resolution: the thread refreshes the frames at its next turn. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void run() override;

    /** Sizes the ring of frames to the analyser's FFT size. The history's thread, or before it runs. */
    void refreshFrames();
    /** Analyses the frames from the current one up to the transport's place in the bar; when
        the host is stopped, goes back to frame 0. The history's thread (tests call it directly). */
    void process_frames();

    /** The step's first sample in a bar of barLength samples: frame x (barLength / frames). */
    static int frameStart (int frame, int barLength) noexcept;
    /** True when a window [start, start + fftSize) of a bar of barSamples is no longer being
        written: the write position lies outside it, on both sides when it wraps. */
    static bool isWindowReady (int start, int fftSize, int barSamples, int writePosition) noexcept;

    /** The next frame to analyse, 0 .. 127. Any thread. */
    int getCurrentFrame() const noexcept { return currentFrame.load(); }

    FFTProcessor& source;
    juce::OwnedArray<FFT_Frame, juce::CriticalSection> frames;

private:
    /** Analyses frame c of a bar of barLength samples from the bar buffer; false if skipped. */
    bool analyseFrame (int c, int barLength, FFTProcessor::BarBuffer& bar);
    /** The per-bin, mel and cepstral values of the scratch frame against the previous frame. */
    void deriveValues (const FFT_Frame& previous, int hop, int fftSize);
    void computeMfcc();

    juce::SharedResourcePointer<MySharedData> sharedData;
    std::atomic<bool> refreshPending { false };
    std::atomic<int> currentFrame { 0 };
    juce::int64 serial = 0;
    FFT_Frame scratch { 2 };
    juce::dsp::FFT cepstrumEngine { 8 };
    std::array<float, 512> cepstrumWork {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFT_History)
};
