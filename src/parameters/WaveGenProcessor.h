#pragma once

#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "parameters/WaveGenerator.h"

#include <memory>

/** The internal plug-in "LFO" (type 9): renders a wave generator as a two-channel signal at a rate
    in Hz, in bars of the host's tempo or as a pitch, with gain, phase warp, tone and band-limiting
    controls. Never offered on its own: the chorus, flanger, ring modulator, tremolo and vibrato
    each own one and use its output as their modulation or carrier. */
class WaveGenProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 9;

    WaveGenProcessor();
    ~WaveGenProcessor() override;

    /** "LFO". */
    const juce::String getName() const override;
    /** Nothing to release. */
    void releaseResources() override;
    /** None: the embedding effect's editor draws the LFO. */
    juce::AudioProcessorEditor* createEditor() override;
    /** None: the embedding effect's editor draws the LFO. */
    juce::Component* createNativeUI() override;

    /** Sizes the render buffer and prepares the generator's ramps for the rate. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Renders the block into both channels: wave x channel gain x output gain. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores the generator from the scene's "WaveGenProcessor" child (made when missing). */
    void loadScene (juce::ValueTree tree) override;
    /** Writes the generator into the scene's "WaveGenProcessor" child. */
    void saveScene (juce::ValueTree tree) override;

    /** Applies a parameter change to the generator (message thread). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The rate in Hz that "Freq" asks for at a transport position; NaN when it has no rate. */
    float getRateInHz (const juce::AudioPlayHead::PositionInfo& transport) const;

    /** The output gain "Amp" asks for: its linear position in its range, or 10^(dB / 20) (0 at or
        below -100 dB) while amplitudeInDecibels is set. Audio thread. */
    float getAmplitudeGain() const noexcept;
    /** Set by an embedder that gives "Amp" a decibel range (the ring modulator's carrier). */
    std::atomic<bool> amplitudeInDecibels { false };

    std::shared_ptr<WaveGenerator> generator { std::make_shared<WaveGenerator>() };
    /** The "Amp" gain at the end of the last block. Audio thread. */
    float lastGain = 0.0f;
    /** "Amp" gliding to where it is set. Audio thread. */
    KnobGlide::Ramp amplitudeGlide { 0.0f };
    /** The glide's length, kept until the first block since preparing has passed. */
    int amplitudeGlideLength = 0;
    bool wasPlaying = false;
    juce::AudioBuffer<float> renderBuffer;

    MidiParam* frequency = nullptr;
    MidiParam* amplitude = nullptr;
    MidiParam* warp = nullptr;
    MidiParam* phase = nullptr;
    MidiParam* tone = nullptr;
    MidiParam* toneDepth = nullptr;
    MidiParam* pitchOffset = nullptr;

private:
    void calculateAngleDelta (const juce::AudioPlayHead::PositionInfo& transport);
    void realignToBar (const juce::AudioPlayHead::PositionInfo& transport);
    MidiParam* addParameter (const juce::String& name, const juce::String& learnName, const juce::String& units,
                             float start, float end, float skew, float initial, float defaultNormalised, bool wholeNumbers);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenProcessor)
};
