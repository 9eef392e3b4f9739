#include "effects/eq/SummedBands.h"

void SummedBands::prepare (int blockSize)
{
    const int block = juce::jmax (1, blockSize);
    if (work.getNumSamples() == block)
        return;
    work.setSize (2, block, false, true, false);
    sum.setSize (2, block, false, true, false);
}
