#include "parameters/minBlepGenerator.h"

#include <cmath>
#include <complex>
#include <mutex>

namespace
{
using Complex = std::complex<float>;

// Direct transform: 161 points once per process does not justify an FFT of odd length.
std::vector<Complex> dft (const std::vector<Complex>& in, bool inverse)
{
    const auto n = in.size();
    const float sign = inverse ? 1.0f : -1.0f;
    std::vector<Complex> out (n);

    for (size_t k = 0; k < n; ++k)
    {
        Complex sum {};
        for (size_t j = 0; j < n; ++j)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) ((j * k) % n) / (float) n;
            sum += in[j] * Complex (std::cos (angle), sign * std::sin (angle));
        }
        out[k] = inverse ? sum / (float) n : sum;
    }

    return out;
}

std::vector<float> buildResidual (int zeroCrossings, float overSampling)
{
    const int n = (int) (2.0f * (float) zeroCrossings * overSampling + 1.0f);
    const float cutoffSpan = 0.9f * (float) zeroCrossings;

    // Windowed sinc, cut off at 0.9 of the band.
    std::vector<float> sinc ((size_t) n), window ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float x = -cutoffSpan + ((float) i / (float) (n - 1)) * 2.0f * cutoffSpan;
        const float px = juce::MathConstants<float>::pi * x;
        sinc[(size_t) i] = x == 0.0f ? 1.0f : std::sin (px) / px;

        const float t = (float) i / (float) (n - 1);
        window[(size_t) i] = 0.42f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * t)
                             + 0.08f * std::cos (2.0f * juce::MathConstants<float>::twoPi * t);
    }
    juce::FloatVectorOperations::multiply (sinc.data(), window.data(), n);

    // Real cepstrum. The Blackman stop band never reaches an exact zero, but a floor keeps
    // the logarithm finite should a bin ever round to one.
    std::vector<Complex> spectrum ((size_t) n);
    for (int i = 0; i < n; ++i)
        spectrum[(size_t) i] = Complex (sinc[(size_t) i], 0.0f);
    spectrum = dft (spectrum, false);

    for (auto& bin : spectrum)
        bin = Complex (std::log (std::max (std::abs (bin), 1.0e-30f)), 0.0f);
    const auto cepstrum = dft (spectrum, true);

    // Fold into a minimum-phase cepstrum.
    std::vector<Complex> folded ((size_t) n, Complex {});
    folded[0] = Complex (cepstrum[0].real(), 0.0f);
    for (int i = 1; i < n / 2; ++i)
        folded[(size_t) i] = Complex (2.0f * cepstrum[(size_t) i].real(), 0.0f);
    if (n % 2 == 0)
        folded[(size_t) (n / 2)] = Complex (cepstrum[(size_t) (n / 2)].real(), 0.0f);

    auto y = dft (folded, false);
    for (auto& bin : y)
        bin = std::exp (bin.real()) * Complex (std::cos (bin.imag()), std::sin (bin.imag()));
    const auto impulse = dft (y, true);

    // Integrate the impulse into a step that ends at 1.
    std::vector<float> table ((size_t) n);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        sum += impulse[(size_t) i].real();
        table[(size_t) i] = sum;
    }
    juce::FloatVectorOperations::multiply (table.data(), 1.0f / table.back(), n);

    // Residual: ideal step minus the band-limited one, starting at 1.
    juce::FloatVectorOperations::add (table.data(), -1.0f - table.front(), n);
    juce::FloatVectorOperations::negate (table.data(), table.data(), n);

    // Fade the last tenth so the residual ends without a jump of its own.
    const float fadeLength = (float) n / 10.0f;
    for (int j = 0; (float) j < fadeLength; ++j)
        table[(size_t) (int) ((float) n - fadeLength + (float) j)] *= 1.0f - (float) j / (fadeLength - 1.0f);

    return table;
}
} // namespace

const std::vector<float>& MinBlepGenerator::getResidual()
{
    // Generators are built on the message thread and on several load-save threads at once.
    static std::once_flag built;
    static std::vector<float> residual;
    std::call_once (built, [] { residual = buildResidual (10, 8.0f); });
    return residual;
}

MinBlepGenerator::MinBlepGenerator()
{
    const auto& residual = getResidual();
    stepTable.setSize (1, (int) residual.size());
    stepTable.copyFrom (0, 0, residual.data(), (int) residual.size());
    pending.ensureStorageAllocated (maxPendingSteps);
}

void MinBlepGenerator::addBlep (BlepOffset step)
{
    // One lock for the length test and the append, so two writers can't both pass the test.
    const juce::ScopedLock sl (pendingLock);
    if (pending.size() >= maxPendingSteps)
        return;

    pending.add ({ step.offset, overSampling * bandwidth, step.magnitude });
}
