#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <cstdlib>

// These load what the build produced, as a host and as a user would.

TEST (PluginBinary, Vst3LoadsInAJuceHost)
{
    // Configuring the build already lays out the bundle's folders; only its library shows
    // that the VST3 target was built.
    const juce::File bundle (VARNOCK_VST3_BUNDLE);
    if (bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so").isEmpty())
        GTEST_SKIP() << "no VST3 built at " << bundle.getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Varnock");
    EXPECT_EQ (d.manufacturerName, "Tarnwick Software");
    EXPECT_EQ (d.version, "9.0.7");

    juce::String error;
    auto instance = format.createInstanceFromDescription (d, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    EXPECT_EQ (instance->getName(), "Varnock");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The channel strips fade in over 100 ms after start; then an impulse passes, at the
    // level of the looper's "Thru" strip, which the host sees and sets like any parameter.
    juce::AudioProcessorParameter* thru = nullptr;
    for (auto* p : instance->getParameters())
        if (p->getName (64) == "Thru")
            thru = p;
    ASSERT_NE (thru, nullptr);
    thru->setValueNotifyingHost (1.0f);
    const float thruGain = juce::Decibels::decibelsToGain (thru->getText (1.0f, 64).getFloatValue());
    for (int block = 0; block < 12; ++block)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
    }
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    instance->processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, 10), 0.5f * thruGain, 1.0e-3f) << thru->getText (1.0f, 64);
    EXPECT_EQ (buffer.getSample (0, 11), 0.0f);
    instance->releaseResources();
}

TEST (PluginBinary, StandaloneStartsAndQuitsCleanly)
{
    const juce::File app (VARNOCK_STANDALONE_APP);
    if (! app.existsAsFile())
        GTEST_SKIP() << "no standalone app built at " << app.getFullPathName();

    // JUCE apps quit through their normal shut-down on SIGINT; a hang is killed after 20 s.
    const auto command = "timeout --preserve-status -k 20 -s INT 4 '" + app.getFullPathName() + "' > /dev/null 2>&1";
    const int status = std::system (command.toRawUTF8());
    ASSERT_TRUE (WIFEXITED (status)) << "status " << status;
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
