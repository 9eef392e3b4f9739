#pragma once

#include "framework/InternalPlugin.h"

#include <array>

/** "Graphic Equalizer" (type 42), in the form the effects that embed it need: ten octave bands
    from 31 Hz to 16 kHz, each a peak filter of the shared "Q" whose gain (-12..12 dB) is
    parameter 2 + band. Parameter 0 proxies "Mix", 1 is "Q". */
class GraphicEQProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 42;
    static constexpr int numBands = 10;
    static constexpr int firstBandIndex = 2;

    /** The argument is not used. Any thread but the audio one. */
    explicit GraphicEQProcessor (int unused = 0);
    ~GraphicEQProcessor() override;

    /** "Graphic Equalizer". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    /** Designs every band and clears the memories. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: redesigns bands whose gain or Q moved, then filters the first two channels;
        allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A row of band faders with the "Q" knob; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** The centre of a band in Hz. */
    static float bandFrequency (int band) noexcept;

private:
    struct Band
    {
        std::array<float, 5> k { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };   // b0 b1 b2 a1 a2
        std::array<std::array<float, 2>, 2> z {};
        float designedGain = -1000.0f, designedQ = -1.0f;
    };
    void design (Band& band, int index, float gainDb, float q) noexcept;

    std::array<Band, numBands> bands;
    double rate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQProcessor)
};
