#pragma once

#include "effects/eq/BiquadSeries.h"

/** The multi-band equaliser's whole stereo block in one sample loop: its four bands' crossover
    chains run side by side in the lanes of double registers, so their recursions overlap instead
    of following one another, and their outputs are scaled and summed as the band-by-band path
    does. Every lane does exactly the operations of biquad_series::run on its band and channel,
    the output rounded to float between a band's two filters as a filter's block is, and the sum
    takes the bands in order with addFromWithRamp's gains: the result is the band-by-band one, bit
    for bit. Audio thread; allocates nothing. */
namespace MultiBandEQKernel
{
using Coefficients = biquad_series::Coefficients<double>;
using State = biquad_series::State<double>;

/** The crossover filters a band runs in order (two stages each; second null for a band of one),
    and its gain at the start and the end of the block. */
struct Band
{
    const Coefficients* k[2];
    State* state[2];
    float g0, g1;
};
static constexpr int numBands = 4;
static constexpr int stagesPerFilter = 2;

/** Whether the processor runs the kernel of `width` float lanes to a register (4, 8 or 16). */
bool canRunWidth (int width) noexcept;

/** Replaces out[0..1][0..n) (which may be in) by the sum of the bands filtered from in, and leaves
    each filter's memory snapped as a filter's block does. width picks the register (4, 8 or 16
    float lanes; 0 for the widest the processor runs); a width it can't run does nothing. */
void process (const Band* bands, const float* const* in, float* const* out, int n, int width = 0) noexcept;
}   // namespace MultiBandEQKernel
