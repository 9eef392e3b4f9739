/*
 * Keeps one pad per player and moves the pads by timer. Each tick runs resized(), which finds the
 * focused player, works out every pad's target from its distance to the focus and eases the pad
 * towards it. Change messages from the processor add or remove pads, and the pad at an index
 * belongs to the player and the stored position at that index. In the other direction, pads report
 * their changed areas to repaintPadArea(), which gathers them in a short list that paint()
 * empties.
 */
#include "ui/looper/LoopSpaceDisplay.h"
#include "effectshost/EffectsHost.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include <limits>

LoopSpaceDisplay::LoopSpaceDisplay (VarnockProcessor* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    // A processor without these parameters gets no buttons, so later uses of the two pointers test
    // for null.
    if (processor->getNumParams() > VarnockProcessor::previousLoopParam)
    {
        nextButton = std::make_unique<TW_Button> (processor->getMidiParam (VarnockProcessor::nextLoopParam));
        previousButton = std::make_unique<TW_Button> (processor->getMidiParam (VarnockProcessor::previousLoopParam));
    }

    for (int i = 0; i < processor->players.size(); ++i)
        addPad (i);

    for (auto [button, edges] : { std::pair { nextButton.get(), 9 }, { previousButton.get(), 10 } })
        if (button != nullptr)
        {
            addAndMakeVisible (*button);
            // resized() brings the focused pad to the front on every tick, which would otherwise
            // cover the buttons.
            button->setAlwaysOnTop (true);
            button->setConnectedEdges (edges);
        }

    // Its palette's shadow is always opaque: the pads' repaints, every frame while loops play,
    // then leave the frame's background under the carousel alone.
    setOpaque (true);
    processor->addChangeListener (this);
    startTimer (50);
}

LoopSpaceDisplay::~LoopSpaceDisplay()
{
    // Both sources of callbacks are cut before the pads go, because those callbacks index the
    // pads.
    stopTimer();
    processor->removeChangeListener (this);
    pads.clear (true);
}

SamplePlayer* LoopSpaceDisplay::fetchPlayer (int index) const
{
    // Held so that the array cannot change during the lookup.
    const juce::ScopedLock sl (processor->players.getLock());
    return processor->players[index];
}

void LoopSpaceDisplay::addPad (int index)
{
    auto* pad = pads.add (new LooperSpacePad (fetchPlayer (index)));
    pad->repaintThrough = [this] (const LooperSpacePad& changed, const juce::RectangleList<int>& area) { repaintPadArea (changed, area); };
    addAndMakeVisible (pad);
    // A new pad starts at the origin and glides in from the top left corner.
    if (padPositions.size() < pads.size())
        padPositions.add ({});
}

void LoopSpaceDisplay::repaintPadArea (const LooperSpacePad& pad, const juce::RectangleList<int>& area)
{
    const auto areaOf = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    const auto at = pad.getPosition();
    for (auto r : area)
    {
        r = r.translated (at.x, at.y).getIntersection (getLocalBounds());
        if (r.isEmpty())
            continue;
        size_t nearest = 0;
        // Waste is what the union covers beyond the two areas. Two 10 x 10 squares at x = 0 and x
        // = 20 have a 30 x 10 union and waste 100, so they merge; at (0, 0) and (100, 100) the
        // waste is 11900 and they stay apart. Overlap makes it negative, and a rectangle already
        // covered scores lowest of all.
        auto leastWaste = std::numeric_limits<juce::int64>::max();
        for (size_t k = 0; k < unpainted.size(); ++k)
            if (const auto waste = areaOf (unpainted[k].getUnion (r)) - areaOf (unpainted[k]) - areaOf (r); waste < leastWaste)
            {
                leastWaste = waste;
                nearest = k;
            }
        // With an empty list leastWaste is still the maximum, so the first rectangle is added
        // here. Once the list is full, a rectangle joins its nearest whatever the waste.
        if (unpainted.size() < maxRepaintAreas && leastWaste > mergeAllowance)
        {
            unpainted.push_back (r);
            repaint (r);
        }
        else if (! unpainted[nearest].contains (r))
        {
            unpainted[nearest] = unpainted[nearest].getUnion (r);
            repaint (unpainted[nearest]);
        }
    }
}

void LoopSpaceDisplay::paint (juce::Graphics& g)
{
    // What was pending is being drawn now; left in the list, it would make repaintPadArea()
    // swallow later changes inside it.
    unpainted.clear();
    refreshColors();
    g.fillAll (findColour (10034));
}

void LoopSpaceDisplay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const int m = processor->players.size();
    if (pads.size() == m)
        return;

    if (pads.size() < m)
    {
        for (int i = 0; i < processor->players.size(); ++i)
        {
            // Pads are added in index order, so pads[i] exists by the time it is pointed at its
            // player.
            if (i == pads.size())
                addPad (i);
            pads[i]->setPlayer (fetchPlayer (i));
            if (i == padPositions.size())
                padPositions.add ({});
        }
        return;
    }

    // Runs backwards so that a removal does not shift the indices still to be visited.
    for (int i = pads.size() - 1; i >= 0; --i)
    {
        if (i < processor->players.size())
            pads[i]->setPlayer (fetchPlayer (i));
        else
        {
            pads.remove (i, true);
            padPositions.remove (i);
        }
    }
}

// The front pad sits lowest in landscape and furthest right in portrait. At 900 x 600 with n = 4
// the centre is (450, 200): k = 0 aims at about (450, 333), k = 1 at (150, 200) and k = 2 at about
// (450, 67).
juce::Point<double> LoopSpaceDisplay::targetFor (int k, int n, int w, int h) noexcept
{
    const double a = n > 0 ? (double) k / (double) n * juce::MathConstants<double>::twoPi : 0.0;
    const bool landscape = w > h;
    const juce::Point<double> radius = landscape ? juce::Point<double> (0.0, (double) (h / 3)) : juce::Point<double> ((double) (w / 3), 0.0);
    const juce::Point<double> centre = landscape ? juce::Point<double> ((double) (w / 2), (double) (h / 3))
                                                 : juce::Point<double> ((double) (w / 3), (double) (h / 2));
    const juce::Point<double> turned (radius.x * std::cos (a) - radius.y * std::sin (a), radius.x * std::sin (a) + radius.y * std::cos (a));
    // A zero-sized display has no shape; its pads simply sit at the centre.
    const double sx = h > 0 ? (double) w / (double) h : 0.0, sy = w > 0 ? (double) h / (double) w : 0.0;
    return centre + juce::Point<double> (turned.x * sx, turned.y * sy);
}

void LoopSpaceDisplay::resized()
{
    const int W = getWidth(), H = getHeight();
    if (previousButton != nullptr)
        previousButton->setBounds (0, H - 60, 30, 20);
    if (nextButton != nullptr)
        nextButton->setBounds (30, H - 60, 30, 20);

    // Until the change message has added the missing pads, the layout stays as it is.
    if (processor->players.size() > pads.size())
        return;

    auto* focusedChain = sharedData->focusedEffectsHost.get();
    if (focusedChain == nullptr)
        return;
    int f = -1;
    for (int i = 0; i < pads.size() && f < 0; ++i)
        if (auto* player = fetchPlayer (i); player != nullptr && player->getEffectsHost() == focusedChain)
            f = i;
    if (f < 0)
        return;

    pads[f]->toFront (false);
    const int N = pads.size();
    const bool landscape = W > H;
    for (int j = 0; j < N; ++j)
    {
        // Counts places behind the focus, wrapping round: with N = 4 and f = 3, pad 3 gets 0 and
        // pad 0 gets 1.
        const int k = (j - f + N) % N;
        auto* pad = pads[j];
        if (landscape)
            pad->rotation = -juce::MathConstants<float>::halfPi;

        const auto target = targetFor (k, N, W, H);
        juce::Point<double> position (padPositions[j].x, padPositions[j].y);
        const auto smooth = [] (double current, double aim) {
            // From 100 towards 200 the steps are 110, 119, 127.1 and so on; within 0.1 the value
            // snaps to the aim, so the movement ends.
            const double next = 0.9 * current + 0.1 * aim;
            return std::abs (next - aim) < 0.1 ? aim : next;
        };
        position = { smooth (position.x, target.x), smooth (position.y, target.y) };
        // Stored with its fraction: from whole pixels, a step from 100 towards 105 would be cut
        // back to 100 and the pad would never arrive.
        padPositions.set (j, position.toFloat());

        pad->setCentrePosition ((int) position.x, (int) position.y);
        // Size follows the position along the short axis of the layout. At 900 x 600 the front pad
        // at y = 333.3 has s = 3.22 and a side of 386; the one at the back, y = 66.7, has s = 1.44
        // and a side of 173.
        const double s = landscape ? (H > 0 ? 4.0 * position.y / H + 1.0 : 1.0) : (W > 0 ? 4.0 * position.x / W + 1.0 : 1.0);
        const int side = juce::jmax (0, (int) (s * juce::jmin (W / 5, H / 5)));
        pad->setSize (side, side);
    }
}
