#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>

#include "effects/eq/LockFreeQueue.h"
#include "framework/CustomPlayHead.h"
#include "framework/MySharedData.h"
#include "parameters/ParameterReferencer.h"
#include "parameters/ParameterSetup.h"

/** A modulator: once per audio block it computes one number, its output, which every parameter
    adds to its own normalised value scaled by its depth on this modulator.

    The base is itself the plain modulator, an empty slot whose output stays 0. It owns what every
    kind shares: "Sync" (follow the host's transport or run on its own clock), "Range" (bipolar or
    unipolar output), its colour, its own play head and the queue that carries its outputs to the
    editors. Modulators are reference counted; owners hold them through AutoMod::Ptr. */
class AutoMod : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AutoMod>;

    /** The kind of a modulator, stored as "modType". */
    enum MOD_TYPE : int
    {
        plainMod = 0,
        lfoMod = 1,
        envelopeFollowerMod = 2,
        adsrMod = 3,
        sequencerMod = 4,
        metaMod = 5
    };

    static constexpr int historyLength = 70;
    static constexpr int queueLength = 100;

    AutoMod();
    ~AutoMod() override;

    /** Computes this block's output; audio thread, once per block. Reads the block, never changes it. */
    virtual void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Restores the modulator's own keys from its scene node. */
    virtual void loadScene (juce::ValueTree tree);

    /** Writes the modulator's own keys into its scene node. */
    virtual void saveScene (juce::ValueTree tree);

    /** The last 70 outputs, oldest first; message thread. */
    juce::Array<float> getLatestData();

    /** Pushes the current output to the editors' queue when it has room; audio thread. */
    void pushOutput() noexcept;

    /** True while "Sync" is on: the modulator follows the shared (host) transport. */
    bool isSynced() const;

    /** True while "Range" is on: the output is bipolar. */
    bool isBipolar() const;

    /** The picture of this modulator's kind, as the type chooser shows it; empty for an unknown kind. */
    juce::Path getIcon() const;

    /** A parameter's value in its own units, modulation included. */
    static float valueOf (const MidiParam& param) noexcept { return ParameterSetup::valueOf (param); }

    std::atomic<bool> active { true };
    juce::Colour colour { juce::Colours::yellow };
    LockFreeQueue outputQueue;
    juce::Array<float> outputHistory;
    int historyWritePos = 0;
    std::atomic<float> output { 0.0f };
    bool fixedType = false;
    CustomPlayHead playHead;
    std::atomic<bool> typeChanged { false };
    juce::SharedResourcePointer<MySharedData> sharedData;
    MidiParam sync { "Sync", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam range { "Range", juce::NormalisableRange<float> (0.0f, 1.0f) };
    std::atomic<int> modType { plainMod };

protected:
    /** The clock step of the modulators that keep time: copy the shared play head when synced,
        else advance the own play head by the block. Returns the play head's position. */
    juce::AudioPlayHead::PositionInfo updatePlayHead (int numSamples);

    /** The process's current sample rate (0 until a processor has been prepared). */
    double getSharedSampleRate() const;

    /** Runs the registration on the message thread unless the modulator is gone by then.
        Subclasses call detachRegistrations() first thing in their destructors. */
    void registerOnMessageThread (std::function<void()> registration);

    /** Makes any registration still waiting do nothing; waits for one that is running. */
    void detachRegistrations();

private:
    struct RegistrationGuard
    {
        juce::CriticalSection lock;
        bool alive = true;
    };

    std::shared_ptr<RegistrationGuard> registrationGuard { std::make_shared<RegistrationGuard>() };

    static std::atomic<int> modIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoMod)
};
