#pragma once

/** For a view that redraws only when what it draws has changed: true when the values it draws
    from differ from those of the last call, which they then replace. */
template <typename Key>
bool keyChanged (Key& last, const Key& now)
{
    if (now == last)
        return false;
    last = now;
    return true;
}
