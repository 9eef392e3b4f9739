/*
 * Polls the plug-in's load every 100 ms and repaints when the picture would change. Only paint
 * advances the smoothed value, so the bar falls one step per paint, and the timer keeps asking for
 * paints until another step would change nothing.
 */
#include "ui/frame/CPU_Monitor.h"
#include "framework/InternalPlugin.h"

#include <cmath>
#include <limits>

CPU_Monitor::CPU_Monitor (InternalPlugin* p) : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    startTimer (100);
}

CPU_Monitor::~CPU_Monitor() = default;

void CPU_Monitor::timerCallback()
{
    const float load = processor != nullptr ? processor->cpuLoad.load (std::memory_order_relaxed)
                                            : std::numeric_limits<float>::quiet_NaN();
    // NaN never equals itself, so two idle ticks need their own test.
    const bool same = std::isnan (load) ? std::isnan (tickedLoad) : load == tickedLoad && smooth (shownLoad, load) == shownLoad;
    tickedLoad = load;
    showing.repaintIfShowing (! same);
    showing.pauseWhileHidden (*this);
}

float CPU_Monitor::smooth (float shown, float load) noexcept
{
    if (std::isnan (load))
        return shown;
    // A fall from 0.6 towards 0.2 gives 0.57 + 0.01 = 0.58.
    const double next = load > shown ? (double) load : 0.95 * (double) shown + 0.05 * (double) load;
    return juce::jlimit (0.0f, 1.0f, (float) next);
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10034));
    if (processor == nullptr)
        return;

    const float load = processor->cpuLoad.load (std::memory_order_relaxed);
    if (std::isnan (load))
        return;

    shownLoad = smooth (shownLoad, load);

    auto bar = juce::Colours::green;
    // The shown value opens this branch but the raw load sets the tint: 0.75 is half red, and a
    // load under 0.5 stays green while the bar falls.
    if (shownLoad > 0.5f)
        bar = bar.interpolatedWith (juce::Colours::red, juce::jlimit (0.0f, 1.0f, (load - 0.5f) * 2.0f));

    g.setColour (bar.withAlpha (shownLoad));
    g.fillRect (0.0f, 0.0f, (float) getWidth() * shownLoad, (float) getHeight());

    g.setColour (bar.withBrightness (1.0f - shownLoad).withBrightness (0.95f));
    g.drawText (juce::String ((int) (shownLoad * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred, true);
}
