/*
 * Sizes the arrays of one analysis step and exchanges them between two frames, so a finished step
 * changes place without its values being copied.
 */
#include "effects/eq/FFT_Frame.h"

FFT_Frame::FFT_Frame (int fftSize) { set_FFT_Res (fftSize); }

void FFT_Frame::set_FFT_Res (int fftSize, int)
{
    // At least 2 points, so the half-length magnitudeChange has an entry even for a size of 0 or
    // less.
    const int n = juce::jmax (2, fftSize);
    bins.resize (n);
    spectrum.clearQuick();
    spectrum.insertMultiple (0, {}, n);
    magnitudeChange.resize (n / 2);
    mel.resize (numMelBands);
    melChange.resize (numMelBands);
    mfcc.resize (numMfcc);
    timeDomain.clearQuick();
    timeDomain.insertMultiple (0, 0.0f, 2 * n);
}

void FFT_Frame::swapWith (FFT_Frame& other) noexcept
{
    spectrum.swapWith (other.spectrum);
    bins.swapWith (other.bins);
    magnitudeChange.swapWith (other.magnitudeChange);
    mel.swapWith (other.mel);
    melChange.swapWith (other.melChange);
    mfcc.swapWith (other.mfcc);
    timeDomain.swapWith (other.timeDomain);
    std::swap (analysisSerial, other.analysisSerial);
}
