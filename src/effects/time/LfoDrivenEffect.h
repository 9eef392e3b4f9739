#pragma once

#include "framework/InternalPlugin.h"
#include "parameters/WaveGenProcessor.h"

/** What the chorus, flanger, tremolo, vibrato and ring modulator share: an embedded LFO
    ("WaveGenProcessor") that follows the effect's play head, is run once per block on a buffer
    sized in prepare, and keeps its generator's settings in the effect's scene. The effect's own
    "Mix" blends dry and wet through the base (usesBaseMix). */
class LfoDrivenEffect : public InternalPlugin
{
public:
    /** Stereo "In" and "Out"; the LFO never loads a preset of its own. Any thread. */
    LfoDrivenEffect();
    ~LfoDrivenEffect() override;

    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    /** Hands the play head (null included: hosts give one per block) to the LFO as well. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Restores the LFO's generator from the scene's "WaveGenProcessor" child. */
    void loadScene (juce::ValueTree tree) override;
    /** Writes the LFO's generator into the scene's "WaveGenProcessor" child. */
    void saveScene (juce::ValueTree tree) override;

    /** Makes the channel strips and the base's dry/wet mix start at their levels rather than
        glide there from silence, so a prepared effect (and what it embeds) plays at once.
        Not the audio thread. */
    static void startAtSettledLevels (InternalPlugin& effect) noexcept;

    /** The embedded LFO. */
    WaveGenProcessor lfo;

protected:
    /** Sets the play configuration, sizes the LFO's block and prepares the LFO. Not the audio thread. */
    void prepareLfo (double sampleRate, int blockSize);
    /** Audio thread: runs the LFO for n samples (at most the prepared block) and returns its two
        channels' rendered values. */
    juce::AudioBuffer<float>& runLfo (int n, juce::MidiBuffer& midi) noexcept;
    /** Runs an embedded effect through its full block path on the first n samples of buffer. */
    static void runEmbedded (InternalPlugin& effect, juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi) noexcept;

    /** Appends "Freq", a proxy of the LFO's rate: 0.1..10 Hz unquantised, and the given range of
        measures, which the beat division makes the active kind. */
    MidiParam* addSyncedRate (juce::NormalisableRange<float> measures, BeatQuantizations::Beat beat);

    /** The largest block prepared for. */
    int maxBlockSize = 512;

private:
    juce::AudioBuffer<float> lfoBlock { 2, 512 };
    juce::AudioBuffer<float> lfoView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoDrivenEffect)
};
