#pragma once

#include <juce_core/juce_core.h>

/** The root of the vendor's product pages, ending in "/": the "Download Plugins" command opens
    it, and a product's page is it followed by the product's name kept to identifier characters. */
inline const juce::String productsPageAddress { "https://www.tarnwicksoftware.com/products/" };
