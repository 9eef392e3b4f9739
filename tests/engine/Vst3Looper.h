#pragma once

#include "TestHelpers.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace looper_vst3_test
{
using testing_helpers::FakePlayHead;

/** The built VST3, loaded through JUCE's own hosting. The plug-in runs its own message thread
    inside; the caller of processBlock is the host's audio thread, paced at real time, with the
    transport playing. */
struct Vst3Looper
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;
    static constexpr int bar = 96000;   // 120 bpm, 4/4

    static juce::File bundle() { return juce::File (VARNOCK_VST3_BUNDLE); }
    static bool isBuilt() { return ! bundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so").isEmpty(); }

    /** An instance as a host first holds it: built, never put in play. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return {};
        juce::String error;
        return format.createInstanceFromDescription (*found[0], rate, block, error);
    }

    Vst3Looper()
    {
        instance = createInstance();
        if (instance == nullptr)
            return;
        instance->setPlayHead (&head);
        instance->prepareToPlay (rate, block);
        buffer.setSize (2, block);
        // The output is the loops alone: the live input's "Thru" strip is turned all the way down.
        automate ("Thru", 0.0f);
        started = juce::Time::getMillisecondCounterHiRes();
    }

    ~Vst3Looper()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    }

    /** Host automation: the value reaches the plug-in inside the next block. */
    void automate (const juce::String& name, float value)
    {
        if (auto* p = parameter (name))
            p->setValue (value);
        else
            ADD_FAILURE() << "no parameter " << name;
    }

    /** One block of the input signal, kept in `out`; waits for the block's time to come. */
    void processBlock (const std::function<float (juce::int64)>& input)
    {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, input (samples + i));
        instance->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        samples += block;
        head.advance (block, rate);

        const double due = started + 1000.0 * (double) samples / rate;
        while (juce::Time::getMillisecondCounterHiRes() < due)
            juce::Thread::sleep (1);
    }

    void runUntil (double seconds, const std::function<float (juce::int64)>& input)
    {
        while ((double) samples < seconds * rate)
            processBlock (input);
    }

    /** A press as a host's automation gives it: 1 for one block, then 0. */
    void press (const juce::String& name, const std::function<float (juce::int64)>& input)
    {
        automate (name, 1.0f);
        processBlock (input);
        automate (name, 0.0f);
        processBlock (input);
    }

    size_t at (double seconds) const { return (size_t) (seconds * rate); }

    /** The output's peak in each tenth of a second so far, for failure messages. */
    std::string heard() const
    {
        juce::String text;
        for (size_t from = 0; from < out.size(); from += at (0.1))
        {
            float peak = 0.0f;
            for (size_t i = from; i < juce::jmin (out.size(), from + at (0.1)); ++i)
                peak = juce::jmax (peak, std::abs (out[i]));
            text << juce::String ((double) from / rate, 1) << ":" << juce::String (peak, 2) << " ";
        }
        return text.toStdString();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 samples = 0;
    double started = 0.0;
    std::vector<float> out;
};


/** Skips where the VST3 target was not built; otherwise loads it. */
class LooperVst3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! Vst3Looper::isBuilt())
            GTEST_SKIP() << "no VST3 built at " << Vst3Looper::bundle().getFullPathName();
        loaded = std::make_unique<Vst3Looper>();
        ASSERT_NE (loaded->instance, nullptr);
    }

    static constexpr double rate = Vst3Looper::rate;
    std::unique_ptr<Vst3Looper> loaded;
};
}   // namespace looper_vst3_test
