#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** The process's preview player, with which the browser auditions a sample, a track or a
    preset's audio: at most three seconds of an item (a local file or a web address) are decoded
    and brought to the engine's rate before playing starts; while it plays, the product
    processor adds it into its output.

    Threads: loadFile, playFile, play, unload and prepareToPlay run on the message thread (play
    blocks it for its network read); getNextAudioBlock on the audio threads. The buffer and the
    reader change only under playLock, which the audio threads only try: a block that finds it
    held gets no preview and leaves the position where it was. The audio side never allocates,
    waits or decodes.

    With several product instances in one host, the first to draw a block after a start claims
    the preview and the others add nothing, so each sample is heard once. */
class AudioPlayer : public juce::ChangeBroadcaster,
                    public juce::AudioSource
{
public:
    AudioPlayer();
    ~AudioPlayer() override;

    /** Takes the engine's rate: up to three seconds of it are decoded, ten times that in bytes
        read from the web. The block size is not used. Message thread. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** Adds the preview into the block for an anonymous drawer. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    /** Adds the preview into the block when drawer holds (or now takes) the preview's claim; the
        block in which the preview ends fades the preview's own samples to silence. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info, const void* drawer) noexcept;

    /** Previews a local audio file. Nothing before prepareToPlay, nor for the current file again
        (paths compared ignoring case), also when its preview has ended. Sends a change message
        when the file could be read. Message thread. */
    void loadFile (const juce::File& file);
    /** The browser's handshake: a new file is read and played as loadFile does; the current
        file starts again from its first sample. Message thread. */
    void playFile (const juce::File& file);
    /** Previews the web item at address (a GET read of at most maxStreamBytes, 5000 ms to
        connect), or restarts the item being heard. Holds playLock for its whole run. Message
        thread. */
    void play (const juce::URL& address);
    /** Stops a playing preview, keeping its item; when nothing plays, forgets the item. */
    void unload();
    /** The address (with its parameters) or the full path being heard; empty when nothing plays. */
    juce::String getPlayingItem() const;

    /** True while a preview plays. Any thread. */
    bool isPlaying() const noexcept { return playing.load(); }
    /** The engine's rate given to prepareToPlay; 0 before. Any thread. */
    int getSampleRate() const noexcept { return deviceSampleRate.load(); }
    /** The decoded preview's length in samples at the engine's rate. Message thread. */
    int getPreviewLength() const noexcept { return previewBuffer.getNumSamples(); }

    /** The item the browser says it previews; the browser writes it, the player only clears it.
        Message thread. */
    juce::String previewLink;
    /** The next sample of the preview to play; the browser may set it to 0. */
    std::atomic<int> playPosition { 0 };
    /** True while the preview sounds; the browser clears it to stop a preview. */
    std::atomic<bool> playing { false };

private:
    /** Decodes from reader into previewBuffer at the engine's rate and starts playing. Caller
        holds playLock. */
    void readToPreviewBuffer();
    /** Starts the current preview again from its first sample. */
    void restart() noexcept;

    juce::URL currentURL;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;
    std::atomic<int> deviceSampleRate { 0 };
    juce::AudioBuffer<float> previewBuffer { 2, 6000 };
    std::unique_ptr<juce::WebInputStream> webStream;
    juce::MemoryBlock streamData { 100000, true };
    juce::String currentFile;
    int maxPreviewSamples = 10000;
    int maxStreamBytes = 100000;
    /** The drawer that plays the current start of the preview; null until one claims it. */
    std::atomic<const void*> claimedBy { nullptr };
    juce::CriticalSection playLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayer)
};
