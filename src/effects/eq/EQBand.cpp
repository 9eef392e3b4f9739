#include "effects/eq/EQBand.h"

EQBand::EQBand (bool lowPass, bool highPass) : hasLowPass (lowPass), hasHighPass (highPass)
{
    numSections = (hasLowPass ? 1 : 0) + (hasHighPass ? 1 : 0);
    for (auto& s : sections)
        s = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

void EQBand::setLowPass (const Coefficients& c) noexcept
{
    if (hasLowPass)
        sections[0] = c;
}

void EQBand::setHighPass (const Coefficients& c) noexcept
{
    if (hasHighPass)
        sections[hasLowPass ? 1 : 0] = c;
}

void EQBand::process (juce::AudioBuffer<float>& block) noexcept
{
    const int channels = juce::jmin (2, block.getNumChannels());
    if (numSections == 0 || channels == 0)
        return;
    float* data[2] { block.getWritePointer (0), channels > 1 ? block.getWritePointer (1) : nullptr };
    const int on[2] { 0, 1 };
    biquad_series::run (numSections, sections.data(), state.data(), data, on, channels, block.getNumSamples());
}
