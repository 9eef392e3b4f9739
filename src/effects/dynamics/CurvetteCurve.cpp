// Curvette's drawn curves: the one evaluator, the tables it fills and the gain look-up.
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/DynamicsScale.h"

#include <vector>

namespace
{
/** A point on the curve editor's shaped scale, size-free: x from the floor (0) to 0 dB (1),
    y from 0 dB (0) down to the floor (1). */
struct ShapedPoint
{
    float x, y, bend;
    int type;
};

float shapedX (float dB) noexcept { return 1.0f - DynamicsScale::fractionOf (dB); }
float shapedY (float dB) noexcept { return DynamicsScale::fractionOf (dB); }
}   // namespace

float CurvetteAP::segmentValue (float ya, float yb, float t, int curveType, float bend) noexcept
{
    if (curveType == 0)
        return ya + t * (yb - ya);
    if (curveType != 1)
        return 1.0f;
    // A quadratic Bezier from (0, 0) to (1, 1) with its middle control point at height bend.
    const double tc = juce::jlimit (0.0, 1.0, (double) t);
    const double c = juce::jlimit (0.0, 1.0, (double) bend);
    return ya + (yb - ya) * (float) (tc * tc + 2.0 * c * (tc - tc * tc));
}

float CurvetteAP::evaluateBank (int b, float inDb)
{
    auto& bank = controlNodes[(size_t) juce::jlimit (0, 1, b)];
    const juce::ScopedLock sl (bank.lock);
    const int n = bank.nodes.size();
    if (n == 0)
        return inDb;

    // The curve as drawn: interpolation on the shaped scale, so what the editor shows is what
    // the tables hold, whoever wrote them last.
    const float x = shapedX (inDb);
    const auto* first = bank.nodes.getUnchecked (0);
    const auto* last = bank.nodes.getUnchecked (n - 1);
    float y;
    if (x < shapedX (first->inDb()))
        y = shapedY (first->outDb());
    else if (x >= shapedX (last->inDb()))
        y = shapedY (last->outDb());
    else
    {
        int a = 0;
        while (a + 2 < n && shapedX (bank.nodes.getUnchecked (a + 1)->inDb()) <= x)
            ++a;
        const auto* pa = bank.nodes.getUnchecked (a);
        const auto* pb = bank.nodes.getUnchecked (a + 1);
        const float xa = shapedX (pa->inDb()), xb = shapedX (pb->inDb());
        const float t = xb > xa ? (x - xa) / (xb - xa) : 0.0f;
        y = segmentValue (shapedY (pa->outDb()), shapedY (pb->outDb()), t, pa->curveType, pa->curve_y);
    }
    return DynamicsScale::decibelsAt (juce::jlimit (0.0f, 1.0f, y), floorDb);
}

float CurvetteAP::getValueAt (float x, int b) { return 1.0f - evaluateBank (b, floorDb * (1.0f - juce::jlimit (0.0f, 1.0f, x))) / floorDb; }

void CurvetteAP::refreshTable (int b)
{
    auto& bank = controlNodes[(size_t) juce::jlimit (0, 1, b)];
    const juce::ScopedLock sl (bank.lock);
    if (bank.nodes.isEmpty())
        return;
    ControlPtSorter sorter;
    bank.nodes.sort (sorter);

    auto& table = curveTable[(size_t) juce::jlimit (0, 1, b)];
    const int N = CurveTable::size;
    for (int i = 0; i < N; ++i)
        table.set (i, -evaluateBank (b, floorDb * (1.0f - (float) i / (float) (N - 1))));
}

float CurvetteAP::gainFor (float inDb, float m) const noexcept
{
    const float u = 1.0f - inDb / floorDb;
    // At either end of the morph the other bank weighs nothing, so its look-up is skipped.
    const float tA = m < 1.0f ? curveTable[0].lookup (u) : 0.0f;
    const float tB = m > 0.0f ? curveTable[1].lookup (u) : 0.0f;
    return -tA * (1.0f - m) - tB * m - inDb;
}

void CurvetteAP::curveGains (const float* levels, float* gains, int n, float m) const noexcept
{
    // A run at a time: the levels onto the tables' scale in a loop that vectorises, then the two
    // entries around each level fetched from each bank that weighs something, then the
    // interpolation, the blend and the gain, which vectorise again. Each step is gainFor's.
    constexpr int N = CurveTable::size, run = 64;
    int at[run], next[run];
    float inDb[run], frac[run], lo[run], hi[run], t[2][run];
    const bool weighs[2] = { m < 1.0f, m > 0.0f };
    for (int start = 0; start < n; start += run)
    {
        const int len = juce::jmin (run, n - start);
        for (int i = 0; i < len; ++i)
        {
            const float dB = juce::jlimit (floorDb, 0.0f, DynamicsScale::fastDecibels (levels[start + i]));
            // Levels within floor..0 dB land within the table, where lookup needs no wrapping.
            const float p = juce::jlimit (0.0f, (float) (N - 1), (float) (N - 1) * (1.0f - dB / floorDb));
            inDb[i] = dB;
            at[i] = (int) p;
            frac[i] = p - (float) at[i];
            next[i] = frac[i] > 0.0f ? at[i] + 1 : at[i];
        }
        for (int b = 0; b < 2; ++b)
        {
            float* into = t[b];
            if (! weighs[b])
            {
                std::fill (into, into + len, 0.0f);
                continue;
            }
            const auto& table = curveTable[(size_t) b];
            for (int i = 0; i < len; ++i)
            {
                lo[i] = table.get (at[i]);
                hi[i] = table.get (next[i]);
            }
            for (int i = 0; i < len; ++i)
                into[i] = CurveTable::between (lo[i], hi[i], frac[i]);
        }
        for (int i = 0; i < len; ++i)
            gains[start + i] = DynamicsScale::gainOfChange (-(-t[0][i] * (1.0f - m) - t[1][i] * m - inDb[i]));
    }
}

float CurvetteAP::getGainTargetFor (float level, float morph) const noexcept
{
    const float inDb = juce::jlimit (floorDb, 0.0f, DynamicsScale::toDecibels (level));
    return gainFor (inDb, morph);
}
