// The equaliser's response curves and the paths its editor draws from them (message thread).
#include "effects/eq/LumethEQAP.h"
#include "framework/globals.h"

// All four bits set give 15, the value the combined curve asks for: placed, switched on and acting
// on both channels.
int LumethEQAP::curveFlagsOf (const FilterBand& band) noexcept
{
    return (band.set.load() ? 1 : 0) | (band.enabled.load() ? 2 : 0) | (band.use_L.load() ? 4 : 0) | (band.use_R.load() ? 8 : 0);
}

bool LumethEQAP::refreshResponseCurves (int numPoints)
{
    if (numPoints <= 0)
        return false;
    bool changed = false;
    if (numPoints != frequencyGrid.size())
    {
        frequencyGrid.resize (numPoints);
        // Starts one step above the bottom of the range and ends exactly at its top: 200 points
        // run from 0.005 to 1.0.
        for (int k = 0; k < numPoints; ++k)
            frequencyGrid.set (k, (double) AudioSpectrumMel.convertFrom0to1 ((float) (k + 1) / (float) numPoints));
        changed = true;
    }

    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        const int flags = curveFlagsOf (band);
        // Switching a band or its channels changes what is drawn without a new design.
        changed = changed || flags != shownFlags[(size_t) i];
        shownFlags[(size_t) i] = flags;

        // A curve of a new length has to be computed even when the design has not changed; until
        // then it is filled with 1.0, which is 0 dB.
        bool stale = false;
        if (band.responseCurve.size() != numPoints)
        {
            band.responseCurve.clearQuick();
            band.responseCurve.insertMultiple (0, 1.0, numPoints);
            stale = true;
        }
        // Leaving before the exchange keeps an inactive band's change mark for when it is switched
        // on.
        if (! band.set.load() || ! band.enabled.load())
            continue;
        // Cleared before the copy: a design stored meanwhile marks the band again.
        if (! band.responseChanged.exchange (false) && ! stale)
            continue;

        FilterBand::Design design;
        const bool designed = band.copyDesign (design);
        const int stages = band.stagesInUse();
        for (int k = 0; k < numPoints; ++k)
            band.responseCurve.set (k, designed ? FilterBand::magnitudeAt (design, frequencyGrid[k], stages) : 1.0);
        changed = true;
    }

    // Linear magnitudes in series multiply, so the product starts at 1.0: a band at 2.0 and one at
    // 0.5 cancel out.
    combinedResponse.clearQuick();
    combinedResponse.insertMultiple (0, 1.0, numPoints);
    auto* sum = combinedResponse.getRawDataPointer();
    for (const auto& band : bands)
        if (curveFlagsOf (band) == 15)
        {
            // Long enough for every band, since the loop above sizes the curve before it can skip
            // the band.
            const auto* curve = band.responseCurve.getRawDataPointer();
            for (int k = 0; k < numPoints; ++k)
                sum[k] *= curve[k];
        }

    // Until the deferred work runs, getFreqResponse goes on returning the paths already cached.
    if (changed)
        requestDeferredWork();
    return changed;
}

// The empty paths are what makes getFreqResponse rebuild, so they are cleared before listeners are
// told.
void LumethEQAP::handleDeferredWork()
{
    for (auto& band : bands)
        band.responsePath.clear();
    combinedPath.clear();
    sendChangeMessage();
}

juce::Path LumethEQAP::getFreqResponse (int b)
{
    const bool combined = b == -1;
    if (! combined && ! juce::isPositiveAndBelow (b, numBands))
        return {};
    auto& path = combined ? combinedPath : bands[(size_t) b].responsePath;
    // A path with only a start point still counts as empty, so that of a band switched off is
    // built again at each call.
    if (! path.isEmpty())
        return path;

    const auto& values = combined ? combinedResponse : bands[(size_t) b].responseCurve;
    const int size = values.size();
    path.clear();
    if (size == 0)
        return path;
    const bool drawn = combined || (bands[(size_t) b].set.load() && bands[(size_t) b].enabled.load());
    bool started = false;
    // The first point opens the path, whether it comes from the curve or from the closing point
    // below.
    const auto add = [&] (float x, float y) {
        if (started)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);
        started = true;
    };
    if (drawn)
        for (int k = 0; k < size; ++k)
        {
            // A magnitude of 0.5 gives about -6 dB. Zero has no finite logarithm and goes straight
            // to the -100 dB floor.
            const double v = values[k];
            add ((float) k, v > 0.0 ? (float) juce::jmax (20.0 * std::log10 (v), -100.0) : -100.0f);
        }
    if (! combined)
        add ((float) (size - 1), 1.0f);
    return path;
}
