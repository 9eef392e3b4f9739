/*
 * Sizes the buffers for the band loop; outputs beyond the group size get no samples.
 */
#include "effects/eq/SummedBands.h"

void SummedBands::prepare (int blockSize, int group)
{
    const int block = juce::jmax (1, blockSize);
    groupSize = juce::jlimit (1, maxGroup, group);
    for (int k = 0; k < maxGroup; ++k)
        outputs[(size_t) k].setSize (2, k < groupSize ? block : 0, false, true, false);
    sum.setSize (2, block, false, true, false);
}
