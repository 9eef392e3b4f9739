// Moving "Speed" or the tempo while a loop plays: the loop's rate glides there, so the output
// never steps faster than the music itself and never drops out. The moves are made as the
// window and the BPM field make them, from the message thread while the host's audio thread
// plays, at several host block sizes, under the host's clock and under the looper's own.
#include "HostAudioThread.h"
#include "../ui/style/ControlTestHelpers.h"
#include "ui/style/TW_Slider.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace looper_testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 110.0;
/** 440 whole cycles in a 2-bar loop at 120 bpm: the loop's seam is as smooth as the tone. */
float tone (int, juce::int64 t) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) t / rate); }

enum class Clock
{
    host,
    own
};

enum class Move
{
    speedSwept,
    faderDragged,
    tempoStepped,
    tempoRamped
};

struct GlideCase
{
    int block;
    Clock clock;
    Move move;
};

std::string glideCaseName (const testing::TestParamInfo<GlideCase>& info)
{
    const auto& c = info.param;
    const char* move = c.move == Move::speedSwept     ? "SpeedSwept"
                       : c.move == Move::faderDragged ? "FaderDragged"
                       : c.move == Move::tempoStepped ? "TempoStepped"
                                                      : "TempoRamped";
    return std::string (move) + (c.clock == Clock::host ? "HostClock" : "OwnClock") + std::to_string (c.block);
}

/** What the pointer does on the window's "Speed" fader. */
enum class Pointer
{
    none,
    down,
    drag,
    up
};

/** One user's move: at a sample of the host, a value for the "Speed" fader (semitones), the
    tempo (bpm), or the pointer on the window's fader at a height in it (pixels from its top). */
struct Step
{
    juce::int64 at;
    double value;
    Pointer pointer = Pointer::none;
};

constexpr juce::int64 ms (double milliseconds) { return (juce::int64) (milliseconds * rate / 1000.0); }

/** A drag of the fader as the window gives it: ten moves over 0.3 s from one value to another. */
void drag (std::vector<Step>& steps, juce::int64 from, double a, double b)
{
    for (int i = 1; i <= 10; ++i)
        steps.push_back ({ from + ms (30.0 * i), a + (b - a) * i / 10.0 });
}

/** The window's "Speed" fader, as tall and wide as the looper's panel draws it at the window's size. */
constexpr int faderWidth = 29, faderHeight = 138;
/** The fader's semitones at a height in it: a press or a drag sets the value under the pointer. */
double faderSemitones (double y) { return 48.0 * (faderHeight - y) / faderHeight - 24.0; }

/** A drag through the window as a hand makes it: a press at a height, which sets the value
    there at once, ten moves `dy` pixels in all over 0.3 s, and the release. */
void faderDrag (std::vector<Step>& steps, juce::int64 from, double y, double dy)
{
    steps.push_back ({ from, y, Pointer::down });
    for (int i = 1; i <= 10; ++i)
        steps.push_back ({ from + ms (100.0 + 30.0 * i), y + dy * i / 10.0, Pointer::drag });
    steps.push_back ({ from + ms (500), y + dy, Pointer::up });
}

/** The moves of a case, from the host's sample `t0` on; `length` gets the run's length. */
std::vector<Step> movesOf (Move move, juce::int64 t0, juce::int64& length)
{
    std::vector<Step> steps;
    switch (move)
    {
        case Move::speedSwept:
            // Up, down past the middle, and back, each drag let go for a while.
            drag (steps, t0, 0.0, 5.0);
            drag (steps, t0 + ms (1000), 5.0, -5.0);
            drag (steps, t0 + ms (2000), -5.0, 0.0);
            length = ms (3500);
            break;
        case Move::faderDragged:
            // Pressed below the middle and dragged up past it, twice, then pressed above it and
            // dragged down: each press jumps to the value under the pointer.
            faderDrag (steps, t0, 85.0, -40.0);
            faderDrag (steps, t0 + ms (1500), 85.0, -40.0);
            faderDrag (steps, t0 + ms (3000), 55.0, 40.0);
            length = ms (4500);
            break;
        case Move::tempoStepped:
            // Held long enough for the loop to wrap at each tempo.
            steps = { { t0, 100.0 }, { t0 + ms (5500), 137.0 } };
            length = ms (10000);
            break;
        case Move::tempoRamped:
            for (int i = 1; i <= 40; ++i)
                steps.push_back ({ t0 + ms (25.0 * i), 120.0 - 20.0 * i / 40.0 });
            for (int i = 1; i <= 40; ++i)
                steps.push_back ({ t0 + ms (3000 + 25.0 * i), 100.0 + 37.0 * i / 40.0 });
            length = ms (6500);
            break;
    }
    return steps;
}

/** The highest rate the moves ask of the loop, which makes the tone's own step that much larger. */
double highestRate (Move move)
{
    switch (move)
    {
        case Move::speedSwept: return std::pow (2.0, 5.0 / 12.0);
        case Move::faderDragged: return std::pow (2.0, faderSemitones (45.0) / 12.0);
        case Move::tempoStepped:
        case Move::tempoRamped: break;
    }
    return 137.0 / 120.0;
}

class LooperRateGlide : public testing::TestWithParam<GlideCase>
{
};
}   // namespace

TEST_P (LooperRateGlide, TheLoopGlidesWithNoStepAndNoGap)
{
    const auto c = GetParam();
    Looper l (rate, c.block);
    if (c.clock == Clock::own)
    {
        l.hostParam (VarnockProcessor::masterSyncParam).setValueNotifyingHost (0.0f);
        l.settle();
    }

    // A 2-bar loop of the tone, recorded with "Rec New Loop" and then heard on its own.
    l.press (VarnockProcessor::recNewLoopParam);
    l.run (2 * bar, tone);
    l.press (VarnockProcessor::recNewLoopParam);
    l.run (bar / 4, tone);
    l.settle();
    ASSERT_EQ (l.looper.players.size(), 2);
    ASSERT_EQ (l.player (1).getClipLength(), 2 * bar);
    l.run (bar);
    l.settle();

    // The loop's own largest step, its seam included: where the take's overhang adds onto its
    // start the tone is louder, and steeper.
    const auto& loop = l.player (1).clip->buffer;
    float own = std::abs (loop.getSample (0, 0) - loop.getSample (0, 2 * bar - 1));
    for (int i = 1; i < 2 * bar; ++i)
        own = juce::jmax (own, std::abs (loop.getSample (0, i) - loop.getSample (0, i - 1)));
    ASSERT_LT (own, 0.02f);

    const juce::int64 lead = ms (500);
    juce::int64 length = 0;
    const auto steps = movesOf (c.move, l.h.samplesProcessed + lead, length);
    length += lead;

    HostAudioThread host (l, HostAudioThread::Mode::realTime, 120.0, c.block);
    host.start (l.h.samplesProcessed + length, ProductHarness::silence, (size_t) length);
    auto* speed = l.looper.getMidiParam (VarnockProcessor::playSpeedParam);
    ASSERT_NE (speed, nullptr);
    TW_Slider fader (speed);
    fader.setSize (faderWidth, faderHeight);
    juce::Point<float> pressedAt;
    float heldRate = 0.0f;
    for (const auto& step : steps)
    {
        ASSERT_TRUE (host.waitFor (step.at));
        // Let go at +5 semitones, the loop plays that much faster.
        if (&step == &steps[10])
            heldRate = l.player (1).readSmoothedRate();
        const juce::Point<float> pointer { faderWidth / 2.0f, (float) step.value };
        if (step.pointer == Pointer::down)
        {
            pressedAt = pointer;
            fader.mouseDown (control_testing::mouseEvent (fader, pointer, pressedAt));
        }
        else if (step.pointer == Pointer::drag)
        {
            fader.mouseDrag (control_testing::mouseEvent (fader, pointer, pressedAt, juce::ModifierKeys::leftButtonModifier, true));
        }
        else if (step.pointer == Pointer::up)
        {
            fader.mouseUp (control_testing::mouseEvent (fader, pointer, pressedAt, {}, true));
        }
        else if (c.move == Move::speedSwept)
        {
            speed->updateValue ((float) ((step.value + 24.0) / 48.0), true, 0.0);
        }
        else if (c.clock == Clock::host)
        {
            host.setTempo (step.value);
        }
        else
        {
            l.looper.sharedData->playHead.requestTempo (step.value);
        }
    }
    host.finish();
    if (c.move == Move::speedSwept)
        EXPECT_NEAR (heldRate, std::pow (2.0, 5.0 / 12.0), 0.01);
    if (c.move == Move::faderDragged)
        EXPECT_NEAR (speed->getValueObject()->value.load(), faderSemitones (95.0), 0.05) << "the last drag's value";

    // The tone's level, heard before the first move.
    const auto& out = host.out;
    float level = 0.0f;
    for (size_t i = 0; i < (size_t) lead; ++i)
        level = juce::jmax (level, std::abs (out[i]));
    ASSERT_GT (level, 0.4f);

    const auto limit = (float) (1.5 * own * highestRate (c.move));
    float largest = 0.0f;
    size_t at = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (const float d = std::abs (out[i] - out[i - 1]); d > largest)
        {
            largest = d;
            at = i;
        }
    EXPECT_LE (largest, limit) << "at " << (double) at / rate << " s, " << largest / own << " times the loop's own step";

    // No gap: the tone passes zero in a few samples, and every window of two of its slowest
    // cycles reaches most of its level.
    size_t quiet = 0, longestQuiet = 0, quietAt = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        quiet = std::abs (out[i]) < 2.0e-3f ? quiet + 1 : 0;
        if (quiet > longestQuiet)
        {
            longestQuiet = quiet;
            quietAt = i;
        }
    }
    EXPECT_LT (longestQuiet, 8u) << "a gap at " << (double) quietAt / rate << " s";
    const size_t window = (size_t) (2.0 * rate / (toneHz * 0.7));
    for (size_t from = 0; from + window <= out.size(); from += window / 4)
    {
        float peak = 0.0f;
        for (size_t i = from; i < from + window; ++i)
            peak = juce::jmax (peak, std::abs (out[i]));
        ASSERT_GT (peak, 0.8f * level) << "a gap at " << (double) from / rate << " s";
    }

    // After a new tempo the loop is back on the clock's place in its bars, without a jump.
    if (c.move == Move::tempoStepped || c.move == Move::tempoRamped)
    {
        const double ppq = c.clock == Clock::host ? l.h.host.ppqPosition : *l.looper.sharedData->playHead.getPositionInfo().getPpqPosition();
        const double place = std::fmod (ppq / 4.0, 2.0) / 2.0 * (double) (2 * bar);
        const double off = std::fmod (std::abs ((double) l.player (1).playPosition.load() - place) + bar, (double) (2 * bar)) - bar;
        EXPECT_LT (std::abs (off), 2.0) << "samples off the clock's place";
    }

    EXPECT_EQ (host.blockAllocations.load(), 0u);
    EXPECT_EQ (host.blockFrees.load(), 0u);
    EXPECT_EQ (host.blockLocks.load(), 0u);
}

namespace
{
std::vector<GlideCase> glideCases()
{
    std::vector<GlideCase> cases;
    for (int block : { 64, 256, 1024 })
        for (auto clock : { Clock::host, Clock::own })
            for (auto move : { Move::speedSwept, Move::faderDragged, Move::tempoStepped, Move::tempoRamped })
                cases.push_back ({ block, clock, move });
    return cases;
}
}   // namespace

INSTANTIATE_TEST_SUITE_P (Moves, LooperRateGlide, testing::ValuesIn (glideCases()), glideCaseName);
