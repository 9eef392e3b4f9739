/*
 * Compares two trees by the text of one property, and by a second one only when the first finds
 * them equal.
 */
#include "browser/ValueTreeSorter.h"

namespace
{
int compareNaturally (const juce::ValueTree& a, const juce::ValueTree& b, const juce::Identifier& key)
{
    // A tree that lacks the property compares as empty text.
    return a.getProperty (key).toString().compareNatural (b.getProperty (key).toString(), false);
}
}   // namespace

int ValueTreeSorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (! first.isValid() || ! second.isValid() || sortProperty.isEmpty() || first.getNumProperties() == 0)
        return 0;
    int r = compareNaturally (first, second, sortProperty);
    if (r == 0 && tieBreakProperty.isNotEmpty())
        r = compareNaturally (first, second, tieBreakProperty);
    return r;
}
