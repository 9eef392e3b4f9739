/*
 * Builds a title in one pass over the text, with last holding the character written most recently
 * and previous the one read most recently.
 */
#include "online/ProperName.h"

namespace
{
bool isSeparator (juce::juce_wchar c) noexcept
{
    return c == '_' || juce::CharacterFunctions::isWhitespace (c);
}

bool isUpperLetter (juce::juce_wchar c) noexcept
{
    // Digits and signs have no case, so they count neither as upper nor as lower and cause no case
    // step.
    return juce::CharacterFunctions::toLowerCase (c) != c;
}

bool isLowerLetter (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::toUpperCase (c) != c;
}
}   // namespace

juce::String toProperName (const juce::String& text)
{
    juce::String result;
    auto chars = text.getCharPointer();
    if (chars.isEmpty())
        return result;

    juce::juce_wchar previous = chars.getAndAdvance();
    if (! isSeparator (previous))
        result << juce::String::charToString (juce::CharacterFunctions::toUpperCase (previous));

    juce::juce_wchar last = result.getLastCharacter();
    while (! chars.isEmpty())
    {
        const auto c = chars.getAndAdvance();
        if (isUpperLetter (c) && isLowerLetter (last))
        {
            result << ' ';
            // Marking the space as last keeps the separator branch below from adding a second one:
            // "my_Preset" gives "My Preset", just as "myPreset" does.
            last = ' ';
        }

        // Separators are not written themselves, so a run of them between words becomes one space
        // and trailing ones vanish.
        if (! isSeparator (c))
        {
            if (isSeparator (previous))
            {
                if (! juce::CharacterFunctions::isWhitespace (last))
                    result << ' ';
                result << juce::String::charToString (juce::CharacterFunctions::toUpperCase (c));
            }
            else
            {
                result << juce::String::charToString (c);
            }
            last = result.getLastCharacter();
        }
        previous = c;
    }
    return result;
}
