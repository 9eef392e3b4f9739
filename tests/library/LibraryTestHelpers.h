#pragma once

#include "../TestHelpers.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"
#include "library/AudioScanner.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

namespace library_testing
{
using testing_helpers::runMessageLoopUntil;

/** Writes a silent 16-bit mono WAV of a given number of samples. */
inline juce::File writeWav (const juce::File& file, juce::int64 numSamples, double sampleRate = 8000.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));
    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();
    for (juce::int64 done = 0; done < numSamples;)
    {
        const auto n = (int) juce::jmin ((juce::int64) 4096, numSamples - done);
        writer->writeFromAudioSampleBuffer (silence, 0, n);
        done += n;
    }
    return file;
}

/** A fresh library folder and no web service for each test; the library under test is made and
    destroyed by the test itself. */
class LibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = API_Adaptor::getRootAddress();
        API_Adaptor::setRootAddress ({});
        libraryDir.deleteRecursively();
        scratch = juce::File::createTempFile ("library");
        scratch.createDirectory();
    }

    void TearDown() override
    {
        library.reset();
        API_Adaptor::setRootAddress (previousRoot);
        scratch.deleteRecursively();
    }

    /** Makes the library and waits until it has started and its reader and start-up scan ended. */
    LibraryManager& makeLibrary()
    {
        library = std::make_unique<LibraryManager>();
        EXPECT_TRUE (runMessageLoopUntil ([this] { return library->hasStarted() && library->isIndexLoaded() && ! library->isScanning(); }));
        return *library;
    }

    /** Runs a scan of folders to its end. */
    void scan (const juce::StringArray& folders)
    {
        library->startScanner (std::make_unique<AudioScanner> (library.get(), folders));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! library->isScanning(); }, 20000));
    }

    std::unique_ptr<LibraryManager> library;
    juce::File scratch;
    juce::String previousRoot;
};
}   // namespace library_testing
