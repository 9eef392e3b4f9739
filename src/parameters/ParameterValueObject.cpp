/*
 * Keeps a parameter's effective value, its quantisation choice, its icons and its timed points.
 * Value changes go through setValue, which stamps the time and, if asked, tells the listeners:
 * directly on the message thread, otherwise by raising a flag that syncValues consumes on a later
 * deferred tick. Gesture and enabled states follow the same split, an atomic for immediate reading
 * and a juce::Value brought up to date afterwards. Choosing a beat division or scale selects the
 * active range and then clamps the current value into it, while quantizeValue only computes a
 * result and stores nothing.
 */
#include "parameters/ParameterValueObject.h"

#include <cmath>

ParameterValueObject::ParameterValueObject()
    : valueSync (std::make_unique<ValueSync> (*this))
{
    // Both ranges start out equal. The full range is the one setPitchQuant later copies back into
    // the current range, so the two must describe the same units.
    pitchProps.fullRange = pitchProps.currentRange = juce::NormalisableRange<float> (-24.0f, 24.0f);
    pitchProps.units = "semis";
    beatProps.fullRange = beatProps.currentRange = juce::NormalisableRange<float> (0.015625f, 4.0f);
    beatProps.units = "meas";
    realTimePoints.ensureStorageAllocated (16);
}

ParameterValueObject::~ParameterValueObject()
{
    // Destroying the ValueSync stops its deferred work, so no tick can call syncValues while the
    // rest of this object is being torn down. Only then are weak references cleared.
    valueSync.reset();
    masterReference.clear();
}

void ParameterValueObject::add_PVO_Listener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ParameterValueObject::remove_PVO_Listener (Listener* listener)
{
    listeners.remove (listener);
}

void ParameterValueObject::callListeners()
{
    listeners.call ([this] (Listener& l) { l.PVO_Changed (*this); });
}

void ParameterValueObject::setValue (float newValue, bool notify)
{
    // An unchanged value leaves early: no new timestamp and no call to listeners, even with notify
    // set. This also ends feedback loops in which a listener writes the same value back.
    if (newValue == value.load())
        return;

    value = std::abs (newValue) <= 1.0e-8f ? 0.0f : newValue;
    lastChangeMs = juce::Time::getMillisecondCounter();

    if (! notify)
        return;

    // The listener list takes a lock, and listeners tell the host: the audio thread leaves both
    // to the message thread.
    if (DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        callListeners();
    }
    else
    {
        // The flag goes up before the request, so a tick that runs straight away already finds it.
        listenersPending = true;
        valueSync->requestDeferredWork();
    }
}

ParameterValueObject::QuantProperties& ParameterValueObject::getProps (QuantizeType type) noexcept
{
    // Values outside the enum fall through to the unquantised properties, so the returned
    // reference is valid for whatever integer qType holds.
    switch (type)
    {
        case beatQuantized: return beatProps;
        case pitchQuantized: return pitchProps;
        case unquantized:
        default: return unQProps;
    }
}

ParameterValueObject::QuantProperties& ParameterValueObject::getActiveProps() noexcept
{
    return getProps ((QuantizeType) qType.load());
}

const ParameterValueObject::QuantProperties& ParameterValueObject::getActiveProps() const noexcept
{
    return const_cast<ParameterValueObject*> (this)->getActiveProps();
}

void ParameterValueObject::clampIntoActiveRange()
{
    // Uses the range of the kind just selected, so qType must be set before this is called. A
    // value of 5 becomes 4 when the default beat range takes over.
    const auto& range = getActiveProps().currentRange;
    const float v = value.load();
    const float clamped = v < range.start ? range.start : (v > range.end ? range.end : v);

    if (clamped != v)
    {
        // Cleared before setValue, because listeners compare the writer with themselves while
        // being notified. With null, none of them takes the clamping for its own write.
        lastWriter = nullptr;
        setValue (clamped, true);
    }
}

void ParameterValueObject::setBeatQuant (BeatQuantizations::Beat beat)
{
    // Whole-number mode is a separate flag: the division, active range and units stay as they
    // were.
    if (beat == BeatQuantizations::allInts)
    {
        integersOnly = true;
        return;
    }

    QIndex = (int) beat;

    if (beat != BeatQuantizations::none)
    {
        // Beat and pitch quantisation exclude each other, so the scale goes back to noScale here.
        // The enabled flag is not lowered when the division is later set to none, which keeps the
        // beat submenu on offer.
        qType = beatQuantized;
        beatProps.enabled = true;
        pitch_QIndex = (int) MusicalScales::noScale;
        beatProps.units = "meas";
        units = "meas";
    }
    else
    {
        qType = unquantized;
        units = unQProps.units;
    }

    clampIntoActiveRange();
}

void ParameterValueObject::setPitchQuant (MusicalScales::Scale scale)
{
    pitch_QIndex = (int) scale;

    if (scale == MusicalScales::noScale)
    {
        qType = unquantized;
        units = unQProps.units;
    }
    else
    {
        pitchProps.enabled = true;
        qType = pitchQuantized;
        pitchProps.units = "semis";
        units = "semis";
        // Restores the full pitch range before the clamp below reads it, so an earlier narrowing
        // of the current range does not limit the value.
        pitchProps.currentRange.start = pitchProps.fullRange.start;
        pitchProps.currentRange.end = pitchProps.fullRange.end;
        QIndex = (int) BeatQuantizations::none;
    }

    clampIntoActiveRange();
}

namespace
{
double quantizeToBeat (double x, int division) noexcept
{
    // Works on the magnitude and restores the sign at the end. Magnitudes under 1/256 count as
    // zero, which also keeps zero away from log2. Example: 0.3 gives p = 0.25, and since 0.275 is
    // below 0.3, q = 0.5. Dotted then yields 0.375, straight 0.25, and triplets and common 0.333.
    double m = std::abs (x);
    if (m < 1.0 / 256.0)
        m = 0.0;

    // The nearest power of two on a logarithmic scale (halves away from zero).
    const double p = m == 0.0 ? 0.0 : std::pow (2.0, std::round (std::log2 (m)));
    const bool doubleIt = division == BeatQuantizations::common ? 1.1 * p <= m : 1.1 * p < m;
    const double q = doubleIt ? 2.0 * p : p;

    double result;
    switch (division)
    {
        case BeatQuantizations::dotted: result = 0.75 * q; break;
        case BeatQuantizations::straight: result = p; break;
        case BeatQuantizations::triplets: result = q * 2.0 / 3.0; break;
        case BeatQuantizations::common:
            if (m <= 0.52 * q) result = m;
            else if (m <= 0.68 * q) result = q * 2.0 / 3.0;
            else if (m <= 0.8 * q) result = 0.75 * q;
            else result = q;
            break;
        default:
            // Indices this system never produces leave the value alone.
            return x;
    }

    return x < 0.0 ? -result : result;
}

double quantizeToScale (double x, int mask, int rootKey) noexcept
{
    // Only the twelve pitch-class bits count; an empty mask would leave no semitone to find, so x
    // is returned as it came.
    mask &= 0xfff;
    if (mask == 0)
        return x;

    // The fraction is dropped before the search. In major (2741) with root 0, 1.9 becomes 1, which
    // is not in the scale, and ends at 2, while 2.9 becomes 2 and stays there.
    const double n = std::trunc (x);
    double base = rootKey;
    while (base > x)
        base -= 12.0;

    int r = (int) std::fmod (n - base, 12.0);
    if (r < 0)
        r += 12;

    int s = -1;
    for (int bit = r; bit < 12; ++bit)
        if ((mask & (1 << bit)) != 0)
        {
            s = bit;
            break;
        }

    // Nothing is allowed between r and the top of the octave, so the search wraps to the next one.
    // With mask 661 and root 0, semitone 10 moves to 12.
    if (s < 0)
        for (int bit = 0; bit < 12; ++bit)
            if ((mask & (1 << bit)) != 0)
            {
                s = bit + 12;
                break;
            }

    // Always moves up to the next allowed semitone.
    return n - r + s;
}
}   // namespace

float ParameterValueObject::quantizeValue (float x) const noexcept
{
    // The beat division takes precedence over the scale. Scale 1 is noScale and not a one-note
    // mask, hence the test for more than 1.
    const int beat = QIndex.load();
    if (beat != 0)
        return (float) quantizeToBeat ((double) x, beat);

    const int scale = pitch_QIndex.load();
    if (scale > 1)
        return (float) quantizeToScale ((double) x, scale, pitchProps.rootKey);

    return x;
}

void ParameterValueObject::addRealTimePoint (float newValue, float time)
{
    {
        const juce::ScopedLock sl (realTimeLock);

        // The first point at a given time wins; a later one for the same time is dropped and
        // leaves the value alone.
        for (const auto& point : realTimePoints)
            if (point.time == (double) time)
                return;

        realTimePoints.add ({ newValue, (double) time });

        if (realTimePoints.size() > 1)
        {
            RealTimeDataSorter sorter;
            realTimePoints.sort (sorter, true);
        }

        // After sorting, the last element is the latest in time, not the last added: points at 64
        // and then 32 leave the value of 64. The store bypasses setValue, so listeners are not
        // called.
        value = realTimePoints.getLast().value;
        hasRealTimePoints.store (true, std::memory_order_release);
    }

    lastChangeMs = juce::Time::getMillisecondCounter();
}

void ParameterValueObject::setColor (juce::Colour newColour, bool keepAlpha)
{
    colour = newColour;
    onIconStroke = juce::FillType (newColour);
    // A fully opaque colour, alpha 255, gives an off-state outline of alpha 84.
    const auto alpha = juce::jmin (255, juce::roundToInt (newColour.getAlpha() * 0.33f));
    iconStroke = juce::FillType (keepAlpha ? newColour : newColour.withAlpha ((juce::uint8) alpha));
}

namespace
{
std::unique_ptr<juce::DrawablePath> makeIcon (const juce::Path& path, const juce::FillType& fill, const juce::FillType& stroke)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (path);
    drawable->setFill (fill);
    drawable->setStrokeFill (stroke);
    drawable->setStrokeThickness (1.75f);
    return drawable;
}
}   // namespace

std::unique_ptr<juce::DrawablePath> ParameterValueObject::getIcon() const
{
    return makeIcon (icon, iconFill, iconStroke);
}

std::unique_ptr<juce::DrawablePath> ParameterValueObject::getOnIcon() const
{
    return makeIcon (onIcon, onIconFill, onIconStroke);
}

void ParameterValueObject::syncValues()
{
    // Copies the states as they are now, so a gesture that began and ended between two ticks shows
    // only its final state.
    gesture = gestureOn.load();
    enabled = enabledOn.load();
    // Lowered before the listeners run, so a change arriving during the calls raises the flag
    // again and is announced by a later tick.
    if (listenersPending.exchange (false))
        callListeners();
}

void ParameterValueObject::setGesture (bool on)
{
    gestureOn = on;

    // juce::Value posts to its listeners when set; off the message thread that would be a
    // posted message per gesture, so the value is brought up to date from the message thread.
    if (DeferredNotifier::isOnMessageThreadOrHasNone())
        gesture = on;
    else
        valueSync->requestDeferredWork();
}

bool ParameterValueObject::setEnabledState (bool on)
{
    // The exchange makes test and set one step: of two threads switching to the same state, only
    // one gets true.
    if (enabledOn.exchange (on) == on)
        return false;

    if (DeferredNotifier::isOnMessageThreadOrHasNone())
        enabled = on;
    else
        valueSync->requestDeferredWork();
    return true;
}
