#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <fstream>

namespace
{
bool libraryIsMapped (const std::string& name)
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find (name) != std::string::npos)
            return true;
    return false;
}
}   // namespace

// JUCE falls back to its own, far slower FFT without a word when FFTW does not open.
TEST (FFTEngine, TheTransformsRunOnFFTW)
{
    juce::dsp::FFT fft (10);
    EXPECT_TRUE (libraryIsMapped ("libfftw3f")) << "libfftw3f.so did not open: install libfftw3-dev";

    std::vector<float> data (2048, 0.0f);
    data[1] = 1.0f;   // a delayed impulse: every bin has magnitude 1
    fft.performRealOnlyForwardTransform (data.data(), true);
    for (int k = 0; k <= 512; ++k)
        ASSERT_NEAR (std::hypot (data[(size_t) (2 * k)], data[(size_t) (2 * k + 1)]), 1.0f, 1.0e-5f) << k;
}
