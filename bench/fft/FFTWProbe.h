#pragma once

#include <fstream>
#include <string>

/** True when FFTW is loaded into this process: JUCE's FFT then runs on it. */
inline bool fftwIsMapped()
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find ("libfftw3f") != std::string::npos)
            return true;
    return false;
}
