#include "effects/eq/EQBand.h"

EQBand::EQBand (bool lowPass, bool highPass) : hasLowPass (lowPass), hasHighPass (highPass)
{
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
    // In place is safe: each sample is read before its output is written.
    EQBand* self = this;
    const bool heard = true;
    processGroup (&self, 1, &heard, block, &block);
}

EQBand::Coefficients EQBand::sectionCoefficients (bool highPass) const noexcept
{
    // 1, 0, 0, 0, 0 gives back its input exactly, with a state that stays 0.
    if (highPass ? ! hasHighPass : ! hasLowPass)
        return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    return sections[highPass && hasLowPass ? 1 : 0];
}

biquad_series::State<float>* EQBand::sectionState (bool highPass) noexcept
{
    if (highPass ? ! hasHighPass : ! hasLowPass)
        return nullptr;
    return &state[highPass && hasLowPass ? 1 : 0];
}

void EQBand::processGroup (EQBand* const* bands, int count, const bool* heard, const juce::AudioBuffer<float>& input,
                           juce::AudioBuffer<float>* outputs) noexcept
{
    using V = juce::dsp::SIMDRegister<float>;
    const int channels = juce::jmin (2, input.getNumChannels()), n = input.getNumSamples();
    count = juce::jmin (count, lanes);
    if (count <= 0 || channels == 0)
        return;

    // Lane k holds band k: coefficients and state gathered per piece, state scattered back after.
    alignas (sizeof (V)) float lane[2][5][lanes] {}, memory[2][2][2][lanes] {};
    for (int k = 0; k < lanes; ++k)
        for (int h = 0; h < 2; ++h)
        {
            const auto c = k < count ? bands[k]->sectionCoefficients (h == 1) : Coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
            for (int j = 0; j < 5; ++j)
                lane[h][j][k] = c[(size_t) j];
            if (auto* st = k < count ? bands[k]->sectionState (h == 1) : nullptr)
                for (int ch = 0; ch < 2; ++ch)
                    for (int v = 0; v < 2; ++v)
                        memory[h][ch][v][k] = (*st)[(size_t) ch][(size_t) v];
        }
    V b0[2], b1[2], b2[2], a1[2], a2[2], s1[2][2], s2[2][2];
    for (int h = 0; h < 2; ++h)
    {
        b0[h] = V::fromRawArray (lane[h][0]);
        b1[h] = V::fromRawArray (lane[h][1]);
        b2[h] = V::fromRawArray (lane[h][2]);
        a1[h] = V::fromRawArray (lane[h][3]);
        a2[h] = V::fromRawArray (lane[h][4]);
        for (int ch = 0; ch < 2; ++ch)
        {
            s1[h][ch] = V::fromRawArray (memory[h][ch][0]);
            s2[h][ch] = V::fromRawArray (memory[h][ch][1]);
        }
    }

    float* out[lanes][2] {};
    for (int k = 0; k < count; ++k)
        for (int ch = 0; ch < channels; ++ch)
            out[k][ch] = outputs[k].getWritePointer (ch);
    // Both channels' recursions in one loop, so that they overlap.
    const float* in[2] { input.getReadPointer (0), input.getReadPointer (channels - 1) };
    auto run = [&] (auto channelCount) {
        constexpr int C = decltype (channelCount)::value;
        alignas (sizeof (V)) float y[lanes];
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < C; ++ch)
            {
                // The low-pass, then the high-pass, in the order of operations of process.
                V x = V::expand (in[ch][i]);
                for (int h = 0; h < 2; ++h)
                {
                    const V v = (x * b0[h]) + s1[h][ch];
                    s1[h][ch] = (x * b1[h]) - (v * a1[h]) + s2[h][ch];
                    s2[h][ch] = (x * b2[h]) - (v * a2[h]);
                    x = v;
                }
                x.copyToRawArray (y);
                for (int k = 0; k < count; ++k)
                    out[k][ch][i] = y[k];
            }
    };
    if (channels == 2)
        run (std::integral_constant<int, 2> {});
    else
        run (std::integral_constant<int, 1> {});

    for (int h = 0; h < 2; ++h)
        for (int ch = 0; ch < channels; ++ch)
        {
            s1[h][ch].copyToRawArray (memory[h][ch][0]);
            s2[h][ch].copyToRawArray (memory[h][ch][1]);
        }
    for (int k = 0; k < count; ++k)
        if (heard[k])
            for (int h = 0; h < 2; ++h)
                if (auto* st = bands[k]->sectionState (h == 1))
                    for (int ch = 0; ch < channels; ++ch)
                        for (int v = 0; v < 2; ++v)
                        {
                            float m = memory[h][ch][v][k];
                            juce::dsp::util::snapToZero (m);
                            (*st)[(size_t) ch][(size_t) v] = m;
                        }
}
