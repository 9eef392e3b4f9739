// Picking, dragging and placing bands on the equaliser graph, and its parameter menu.
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/ParaFreqGraph.h"
#include "parameters/Q_Functions.h"

namespace
{
// The two reaches differ in unit: the frequency one is a share of the normalised range, 20 px on a
// graph 400 px wide, while the height one is in pixels.
constexpr float doubleClickFrequencyReach = 0.05f;
constexpr float doubleClickHeightReach = 10.0f;
}   // namespace

void ParaFreqGraph::mouseDown (const juce::MouseEvent& e)
{
    options.setVisible (false);
    fftButton.setToggleState (false, juce::dontSendNotification);
    focusedFilter = -1;
    if (eq == nullptr)
        return;

    const auto pos = e.getPosition().toFloat();
    int hit = -1;
    // The loop stops at the first hit, so where handles overlap the lowest-numbered set band wins.
    // Either of a band's two positions picks it.
    for (int i = 0; i < LumethEQAP::numBands && hit < 0; ++i)
        if (eq->bands[(size_t) i].set.load()
            && (pos.getDistanceFrom (getFilterXY (i, true)) <= hitRadius || pos.getDistanceFrom (getFilterXY (i, false)) <= hitRadius))
            hit = i;
    if (hit < 0)
        return;

    setFocusedFilter (hit);
    for (auto* p : { getXParam(), getYParam() })
        if (p != nullptr)
            p->startGesture();

    if (e.mods.isPopupMenu())
        getFreqGraphMenu (*this).showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (FreqGraphMenuCallback, this));
    sendChangeMessage();
}

void ParaFreqGraph::mouseDrag (const juce::MouseEvent& e)
{
    // mouseDown leaves -1 after a press on empty space, so such a drag moves nothing.
    if (focusedFilter == -1)
        return;
    XY_Graph::mouseDrag (e);
    sendChangeMessage();
}

void ParaFreqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (eq == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto pos = e.getPosition();
    const float px = juce::jlimit (0.0f, 1.0f, (float) pos.x / (float) getWidth());
    focusedFilter = -1;

    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        auto& band = eq->bands[(size_t) i];
        auto* freq = band.frequencyParam.get();
        if (band.set.load() && freq != nullptr && std::abs (freq->getValue() - px) < doubleClickFrequencyReach
            && std::abs ((float) pos.y - getFilterY (i)) < doubleClickHeightReach)
        {
            focusedFilter = i;
            sendChangeMessage();
            return;
        }
    }

    // Turns the row into a gain: the top is topDb, the middle 0 and the bottom -topDb. With topDb
    // at 12, a click a quarter of the way down gives 12 - 24 * 0.25 = 6 dB.
    const float db = topDb - 2.0f * topDb * (float) pos.y / (float) getHeight();
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        auto& band = eq->bands[(size_t) i];
        // The first free band is taken. When all are set the loop runs out, with no band focused
        // and no change message sent.
        if (band.set.load())
            continue;
        band.enabled = true;
        band.set = true;
        if (auto* freq = band.frequencyParam.get())
            freq->updateValue (px, true, 0.0);
        if (auto* gain = band.gainParam.get())
            gain->updateValue (juce::jlimit (0.0f, 1.0f, gain->toNormalised (db)), true, 0.0);
        focusedFilter = i;
        eq->focusBand (i);
        sendChangeMessage();
        return;
    }
}
