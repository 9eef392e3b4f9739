#pragma once

#include "effects/time/ConvolutionHandover.h"
#include "framework/InternalPlugin.h"

/** The impulse tester: convolves a stereo block with one mono impulse response read from an
    audio file (the file's first channel on both sides), trimmed, normalised and cut to three
    seconds at the instance's own rate. The file is read and its convolution built and prepared
    on the hand-over's loader thread; the audio thread only convolves, and takes a finished
    convolution between blocks with a crossfade (ConvolutionHandover).

    Not made by the factory: the convolution reverb owns one. Its scene names the response
    file, which is looked for in the reverb's response folder and fetched from the web service
    when missing (ConvolutionProcessorScene.cpp). */
class ConvolutionProcessor : public InternalPlugin
{
public:
    /** Any thread but the audio one; starts the loader thread. */
    ConvolutionProcessor();
    /** Stops listening to the web client, then lets the hand-over stop its loader. */
    ~ConvolutionProcessor() override;

    /** "Impulse Tester". */
    const juce::String getName() const override;
    void releaseResources() override;
    /** Forgets the path and has the next block start with cleared tails (the loaded response
        stays in use). Any thread but the audio one. */
    void reset() override;
    /** Audio thread: clears the convolution's tails only; the path stays. Allocates nothing. */
    void resetProcessingState() noexcept;
    bool hasEditor() const override;
    /** Takes the head, null included, when it differs from the current one. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Host's preparing thread: prepares the convolution in use and reloads the response when
        the rate changed, so that its length limit follows the rate. Reports no latency: the
        convolution adds none. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: replaces the block by its convolution; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void valueChanged (juce::Value&) override {}
    /** A new FIRImpulseFilterUI; the caller owns it. */
    juce::Component* createNativeUI() override;

    /** Load-save thread: finds the scene's response (ConvolutionProcessorScene.cpp). */
    void loadScene (juce::ValueTree scene) override;
    /** Writes "file" when the loaded response still exists. */
    void saveScene (juce::ValueTree scene) override;
    /** Message thread: a queued clip-information answer starts the response's download. */
    void API_InfoFinished (API_Adaptor::Response response) override;
    /** Message thread: a finished download of a response file is loaded. */
    void API_DownloadFinished (API_Adaptor::Response response) override;

    /** Hands an existing file to the loader thread and remembers its path; an empty path, a
        missing file or a folder changes nothing. Message or load-save thread; never waits for
        the audio thread. */
    void loadImpulseFromFile (juce::File file);

    /** The folder a scene's relative "file" is resolved in: media / 1 / Hallmoth. */
    static juce::File getResponseFolder();
    /** The response file a scene value names, or an invalid file when it names none that may be
        read: a relative name must stay inside the response folder, an absolute path must name
        an audio file. Backslashes and a "C:" drive are read as Unix paths. Pure. */
    static juce::File resolveSceneFile (juce::String value);
    /** The clip-information request that asks for a missing response by preset name. */
    static juce::URL makeResponseRequest (const juce::String& presetName);

    /** The sample count a response is cut to: three seconds at the instance's own rate. */
    int getMaxImpulseLength() const noexcept;
    /** How many files were handed to the loader thread (tests and diagnostics). */
    int getNumImpulseRequests() const noexcept { return impulseRequests.load(); }
    /** The length of the response now in use, 0 before the first; any thread. */
    int getCurrentImpulseLength() const noexcept { return handover.getCurrentLength(); }

    static constexpr INTERNAL_PLUGIN_TYPE convolutionType = 36;
    /** The web service's pack that holds the responses. */
    static inline const juce::String responsePack { "Hallmoth" };

    /** Full path of the last response handed to the convolution; empty after reset. Written on
        the message or load-save thread, read there and by the embedding reverb. */
    juce::String currentImpulsePath;
    /** The rate of the last preparation, truncated. */
    int preparedSampleRate = 0;

private:
    /** A 4096-sample head keeps latency at 0 while the rest of a long room runs in partitions
        of 4096, a third of the cost of one-block partitions with JUCE's FFT (fft bench). */
    ConvolutionHandover handover { 4096 };
    std::atomic<int> impulseRequests { 0 };
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionProcessor)
};
