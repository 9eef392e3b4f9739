#pragma once

#include <juce_core/juce_core.h>

// Who we are, as plug-in descriptions, the user data and web requests report it.
inline const juce::String productName { "Varnock" };
inline const juce::String manufacturerName { "Tarnwick Software" };
/** The version as a number; stored as single precision, so it reads 9.069999694824219 as a double. */
inline constexpr float productVersion = 9.07f;
inline const juce::String productVersionText { "9.0.7" };
