#include "BenchHelpers.h"
#include "parameters/ParameterReferencer.h"

#include <thread>

namespace
{
constexpr int blockSize = 512;

// The value path behaves differently on the message thread; the benchmark thread must be an
// "audio thread", so the message manager is created on a helper thread that then ends.
void makeMessageThreadElsewhere()
{
    static const bool made = [] {
        std::thread ([] { juce::MessageManager::getInstance(); }).join();
        return true;
    }();
    juce::ignoreUnused (made);
}

std::vector<std::unique_ptr<MidiParam>> makeParams (int count, bool modulated)
{
    std::vector<std::unique_ptr<MidiParam>> params;
    for (int i = 0; i < count; ++i)
    {
        auto p = std::make_unique<MidiParam> ("Param" + juce::String (i), juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f));
        if (modulated)
            p->getValueObject()->mod_scalars.addArray ({ 0.5f, 0.25f });
        params.push_back (std::move (p));
    }
    return params;
}
}   // namespace

// One block of host or control changes: every parameter gets a new base value, with notification.
static void BM_UpdateValue_Plain (benchmark::State& state)
{
    makeMessageThreadElsewhere();
    const int count = (int) state.range (0);
    auto params = makeParams (count, false);
    int block = 0;

    for (auto _ : state)
    {
        const float v = 0.5f + 0.4f * std::sin ((float) block++ * 0.01f);
        for (auto& p : params)
            p->updateValue (v, true, 0.0);
    }

    reportRealTimeFraction (state, blockSize);
    state.counters["ns/param"] = benchmark::Counter ((double) count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_UpdateValue_Plain)->Arg (1)->Arg (64);

// One block of the modulation pass: a new offset per parameter, base value unchanged.
static void BM_UpdateValue_Modulated (benchmark::State& state)
{
    makeMessageThreadElsewhere();
    const int count = (int) state.range (0);
    auto params = makeParams (count, true);
    for (auto& p : params)
        p->updateValue (0.5f, false, 0.0);
    int block = 0;

    for (auto _ : state)
    {
        const float offset = 0.3f * std::sin ((float) block++ * 0.01f);
        for (auto& p : params)
        {
            p->getValueObject()->modOffset = offset;
            p->updateValue (p->getValue(), true, 0.0);
        }
    }

    reportRealTimeFraction (state, blockSize);
    state.counters["ns/param"] = benchmark::Counter ((double) count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_UpdateValue_Modulated)->Arg (1)->Arg (64);
