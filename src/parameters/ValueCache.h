#pragma once

/** The result of a costly function of one parameter value (a gain from decibels, a pan law),
    computed again only when the value changes: block code asks every block, and the values
    rarely move. A value that is not a number never matches, so it is always computed afresh.
    Used by one thread (the audio thread); allocates nothing. */
template <typename Result>
class ValueCache
{
public:
    template <typename Compute>
    const Result& get (float value, Compute&& compute) noexcept
    {
        if (! known || ! (value == input))
        {
            input = value;
            output = compute (value);
            known = true;
        }
        return output;
    }

private:
    float input = 0.0f;
    Result output {};
    bool known = false;
};
