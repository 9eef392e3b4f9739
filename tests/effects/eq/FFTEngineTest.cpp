#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

// The analysers read bins in the interleaved layout of JUCE's own engine.
TEST (FFTEngine, TheRealTransformKeepsEveryBinInPlace)
{
    juce::dsp::FFT fft (10);

    std::vector<float> data (2048, 0.0f);
    data[1] = 1.0f;   // a delayed impulse: every bin has magnitude 1
    fft.performRealOnlyForwardTransform (data.data(), true);
    for (int k = 0; k <= 512; ++k)
        ASSERT_NEAR (std::hypot (data[(size_t) (2 * k)], data[(size_t) (2 * k + 1)]), 1.0f, 1.0e-5f) << k;
}
