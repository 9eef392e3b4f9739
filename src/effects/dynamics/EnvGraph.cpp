/*
 * Shows the recent block levels and envelope values as two scrolling traces. frameChanged only
 * looks whether the processor's queues hold something; paint is what empties them, into two ring
 * buffers, and then builds and strokes a fresh path from each. Pointer input is separate and sets
 * the bound parameter, if there is one, from the vertical position.
 */
#include "effects/dynamics/EnvGraph.h"
#include "ui/style/PanelPainting.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "ui/style/StyleSheet.h"

EnvGraph::EnvGraph (EnvFollowerProcessor& processorToShow) : SyncRepaintProxy (this), processor (processorToShow)
{
    maxRepaintsPerSecond = 25.0f;
    // Both histories get their full length here, since the traces index every slot from the first
    // paint on.
    levelHistory.insertMultiple (0, 0.0f, historyLength);
    envelopeHistory.insertMultiple (0, 0.0f, historyLength);
}

EnvGraph::~EnvGraph() = default;

bool EnvGraph::frameChanged()
{
    // The traces move only when blocks' levels arrive; without audio the picture stands.
    const auto pending = [] (const LockFreeQueue* q) { return q != nullptr && q->getNumReady() > 0; };
    return pending (processor.levelQueue.get()) || pending (processor.envelopeQueue.get());
}

void EnvGraph::mouseDown (const juce::MouseEvent& e) { setBoundParam (e); }
void EnvGraph::mouseDrag (const juce::MouseEvent& e) { setBoundParam (e); }

void EnvGraph::setBoundParam (const juce::MouseEvent& e)
{
    // The top edge is 1 and the bottom 0: y 50 in a height of 200 gives 0.75. The height test
    // prevents a division by zero.
    if (boundParam != nullptr && getHeight() > 0)
        boundParam->updateValue (1.0f - (float) e.getPosition().y / (float) getHeight(), true, 0.0);
}

// Each write position moves on by the number of values read and wraps. With a length of 100,
// position 95 and 10 new values lead to 5, which is then the oldest entry and the left end of the
// trace.
void EnvGraph::readQueues() noexcept
{
    if (auto* q = processor.levelQueue.get(); q != nullptr && q->getNumReady() > 0)
        levelWritePos = (levelWritePos + q->readToArray (levelHistory, levelWritePos)) % historyLength;
    if (auto* q = processor.envelopeQueue.get(); q != nullptr && q->getNumReady() > 0)
        envelopeWritePos = (envelopeWritePos + q->readToArray (envelopeHistory, envelopeWritePos)) % historyLength;
}

juce::Path EnvGraph::makeLevelTrace (int w, int h) const
{
    juce::Path p;
    // A start or line takes three floats in a juce::Path, a marker and two coordinates; the 4
    // leaves room for the extra points and the close.
    p.preallocateSpace (3 * (historyLength + 4));
    // The empty sub-path at 0 dB keeps 0 dB and the floor inside the fitted box.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (0.0f, -floorDb);
    for (int i = 0; i < historyLength; ++i)
        p.lineTo ((float) i, -juce::jmax (levelHistory[(levelWritePos + i) % historyLength], floorDb));
    p.lineTo ((float) (historyLength - 1), -floorDb);
    p.closeSubPath();

    const int third = h / 3;
    // Levels are negated because y grows downwards. At a height of 300 the box runs from y 100 to
    // 292, with 4 px free at each side.
    p.applyTransform (p.getTransformToScaleToFit (4.0f, (float) third, (float) (w - 8), (float) (2 * h / 3 - 8), false));
    return p;
}

juce::Path EnvGraph::makeEnvelopeTrace (int w, int h) const
{
    juce::Path p;
    p.preallocateSpace (3 * (historyLength + 4));
    // The starts at 0 and 1 hold the fitted box to the envelope's whole range, so a small movement
    // is not stretched to the full height.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (0.0f, 1.0f);
    for (int i = 0; i < historyLength; ++i)
        p.lineTo ((float) i, envelopeHistory[(envelopeWritePos + i) % historyLength]);
    p.lineTo ((float) (historyLength - 1), 1.0f);

    p.applyTransform (p.getTransformToScaleToFit (4.0f, 8.0f, (float) (w - 8), (float) (h / 3), false));
    return p;
}

void EnvGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::shadowColourId));

    // Has to come before the traces are built, or they would lag a frame behind the queues.
    readQueues();

    const juce::PathStrokeType thin (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    const juce::PathStrokeType thick (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour (findColour (StyleSheet::textColourId).withBrightness (0.4f));
    g.strokePath (makeLevelTrace (w, h), thin);
    g.setColour (findColour (StyleSheet::accentColourId).withBrightness (0.4f));
    g.strokePath (makeEnvelopeTrace (w, h), thick);

    if (w > 0)
    {
        g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0xc4));
        g.fillRect (0, h / 3 + 2 * h / 3, w, 1);
    }
    // Drawn last, so that both effects lie over the traces.
    paintFade (g, this);
    paintShine (g, this);
}
