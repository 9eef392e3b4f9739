#pragma once

#include <juce_core/juce_core.h>
#include <complex>

/** One analysed step of a bar: the full spectrum, per-bin magnitude and phase with their
    changes against the previous step, 128 log mel bands with their change, and 64 mel-cepstral
    coefficients. A plain container: its history says who may touch it when. */
class FFT_Frame
{
public:
    /** Per-bin values of one step. */
    struct BinRecord
    {
        float magnitude = 0.0f, phase = 0.0f, magnitudeChange = 0.0f, phaseChange = 0.0f, phaseDeviation = 0.0f;
    };

    static constexpr int numMelBands = 128;
    static constexpr int numMfcc = 64;

    explicit FFT_Frame (int fftSize);

    /** Sizes every array for an FFT of fftSize points; new records are zeroed, the spectrum
        and time-domain copy cleared. The second argument is unused. */
    void set_FFT_Res (int fftSize, int unused = 0);
    /** Exchanges all contents with another frame without copying. */
    void swapWith (FFT_Frame& other) noexcept;

    juce::Array<std::complex<float>> spectrum;
    juce::Array<BinRecord> bins;
    juce::Array<float> magnitudeChange;
    juce::Array<float> mel;
    juce::Array<float> melChange;
    juce::Array<float> mfcc;
    juce::Array<float> timeDomain;
    /** Which analysis of the history wrote the frame last; 0 before the first. */
    juce::int64 analysisSerial = 0;

    JUCE_LEAK_DETECTOR (FFT_Frame)
};
