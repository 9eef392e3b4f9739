#include "effects/eq/EQBand.h"

EQBand::EQBand (bool hasLowPass, bool hasHighPass)
{
    auto make = [] (std::array<std::unique_ptr<Filter>, 2>& pair) {
        for (auto& f : pair)
        {
            f = std::make_unique<Filter> (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
            f->reset();
        }
    };
    if (hasLowPass)
        make (lowPass);
    if (hasHighPass)
        make (highPass);
}

void EQBand::setCoefficients (std::array<std::unique_ptr<Filter>, 2>& pair, const std::array<float, 5>& c) noexcept
{
    // Each filter owns its coefficient object and only the audio thread writes it: replacing the
    // values in place keeps the filter's memory, so a new design never clicks.
    for (auto& f : pair)
        if (f != nullptr)
            std::copy (c.begin(), c.end(), f->coefficients->getRawCoefficients());
}
