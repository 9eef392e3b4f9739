/*
 * Builds the panel's controls once in the constructor, binding each to a parameter by index, then
 * places them on a grid of eighths of the width. Each button row is chained from left to right,
 * every button starting at the right edge of the one before it. Painting takes the heading
 * positions from the placed buttons, so layout has to come before a meaningful paint. Buttons may
 * be null when the processor has no such parameter, while sliders exist in any case. A timer polls
 * the tempo and asks for a repaint only when the value differs from the last one seen.
 */
#include "ui/looper/VarnControlPanel.h"
#include "engine/PluginProcessor.h"

VarnControlPanel::VarnControlPanel (VarnockProcessor* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    using P = VarnockProcessor;
    recNewButton = makeButton (P::recNewLoopParam, 6, "Record\nRecord to a new loop");
    stackNewButton = makeButton (P::stackNewLoopParam, 3, "Stack New\nStack to a new loop");
    addNewButton = makeButton (P::addNewLoopParam, 5, "Add New\nAdd a new loop");
    recCurrentButton = makeButton (P::recCurrentLoopParam, 6, "Record\nRecord to the selected loop");
    playCurrentButton = makeButton (P::playCurrentLoopParam, 3, "Play\nPlay or loop the current sample");
    stopCurrentButton = makeButton (P::stopCurrentLoopParam, 3, "Stop\nStop the current sample");
    stackCurrentButton = makeButton (P::stackCurrentLoopParam, 3, "Stack\nLayer new audio overtop the current loop");
    clearCurrentButton = makeButton (P::clearCurrentLoopParam, 5, {});
    playSpeedSlider = makeSlider (P::playSpeedParam);
    tempoSlider = makeSlider (P::tempoParam);
    pitchSlider = makeSlider (P::pitchParam);
    resyncButton = makeButton (P::resyncParam, 3, {});
    syncLoopButton = makeButton (P::syncLoopParam, 3, {});
    stackDecaySlider = makeSlider (P::stackDecayParam);
    stackDecaySlider->setTooltip ("Stack Decay\nAmount to decay when stacking");
    masterSyncButton = makeButton (P::masterSyncParam, 5, "Master Lock\nLock to DAW tempo");
    // Keeps this button above its siblings whatever order they are added or raised in.
    masterSyncButton->setAlwaysOnTop (true);

    thruMeter = std::make_unique<AudioLevelIndicator> (&processor->thruNode, "thru");
    loopsMeter = std::make_unique<AudioLevelIndicator> (&processor->loopsNode, "loops");
    addAndMakeVisible (*thruMeter);
    addAndMakeVisible (*loopsMeter);

    // Differs from the 120 fallback and from any real tempo, so the first tick counts as a change.
    currentBpm = -1.0f;
    startTimer (100);
}

// Stops the ticks before the members that timerCallback() uses are destroyed.
VarnControlPanel::~VarnControlPanel() { stopTimer(); }

MidiParam* VarnControlPanel::paramAt (int index) const
{
    // Accepts 0 up to the parameter count less one: with 10 parameters, 9 passes, while 10 and -1
    // give null.
    return juce::isPositiveAndBelow (index, processor->getNumParams()) ? processor->getMidiParam (index) : nullptr;
}

std::unique_ptr<TW_Button> VarnControlPanel::makeButton (int index, int edges, const juce::String& tooltip)
{
    // A button needs a parameter; a processor short of one leaves the button out.
    auto* param = paramAt (index);
    if (param == nullptr)
        return nullptr;
    auto button = std::make_unique<TW_Button> (param);
    button->setConnectedEdges (edges);
    // An empty text skips the call, so the clear, resync and sync-loop buttons keep whatever
    // tooltip they were built with.
    if (tooltip.isNotEmpty())
        button->setTooltip (tooltip);
    // The parent stores only a raw pointer. The returned unique_ptr owns the button and has to
    // live as long as it is shown.
    addAndMakeVisible (*button);
    return button;
}

// Unlike makeButton() this hands a null parameter on to the slider and still returns an object, so
// the constructor and resized() can use the sliders without a null test.
std::unique_ptr<TW_Slider> VarnControlPanel::makeSlider (int index)
{
    auto slider = std::make_unique<TW_Slider> (paramAt (index));
    addAndMakeVisible (*slider);
    return slider;
}

juce::String VarnControlPanel::tempoText (float bpm)
{
    // The cast drops the fraction instead of rounding: 127.9 reads "bpm 127".
    return "bpm " + juce::String ((int) bpm);
}

void VarnControlPanel::timerCallback()
{
    const auto bpm = (float) sharedData->playHead.getPositionInfo().getBpm().orFallback (120.0);
    // Compares the full value, not the text, so a move from 120.2 to 120.4 repaints although the
    // readout stays the same.
    const bool changed = bpm != currentBpm;
    currentBpm = bpm;
    showing.repaintIfShowing (changed);
    showing.pauseWhileHidden (*this);
}

void VarnControlPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // One column is an eighth of the width left after 8 px. A panel 250 px wide gives u = 30.25
    // and n = 30; u spaces the columns and n sizes the square buttons.
    const float u = (float) (w - 8) / 8.0f;
    const int n = (int) u;
    // Skips controls that were not made and truncates every coordinate to whole pixels.
    const auto place = [] (juce::Component* c, float x, float y, float width, float height) {
        if (c != nullptr)
            c->setBounds ((int) x, (int) y, (int) width, (int) height);
    };
    // Reads the bounds of a button already placed, which is why each row must be placed from left
    // to right.
    const auto right = [] (const std::unique_ptr<TW_Button>& b) { return b != nullptr ? (float) b->getRight() : 0.0f; };

    if (masterSyncButton != nullptr)
        masterSyncButton->setVisible (true);
    place (masterSyncButton.get(), (float) (w / 2), 20.0f, 3.0f * u, 25.0f);

    place (recNewButton.get(), 8.0f, 80.0f, (float) n, (float) n);
    place (stackNewButton.get(), right (recNewButton), 80.0f, (float) n, (float) n);
    place (addNewButton.get(), right (stackNewButton), 80.0f, (float) n, (float) n);

    place (recCurrentButton.get(), 8.0f, 130.0f, (float) n, (float) n);
    place (playCurrentButton.get(), right (recCurrentButton), 130.0f, (float) n, (float) n);
    place (stopCurrentButton.get(), right (playCurrentButton), 130.0f, (float) n, (float) n);
    place (stackCurrentButton.get(), right (stopCurrentButton), 130.0f, (float) n, (float) n);
    place (clearCurrentButton.get(), right (stackCurrentButton), 130.0f, (float) n, (float) n);

    // Starts the sliders two units below the top of the second row. Their height leaves 0.7 u for
    // the buttons beneath and 0.5 u at the bottom: with u = 30.25 and a height of 366 they run
    // from 190 to 329.
    const float sliderY = 130.0f + 2.0f * u;
    const float sliderH = ((float) h - 130.0f - 2.0f * u - 0.5f * u) - 0.7f * u;
    place (playSpeedSlider.get(), 8.0f, sliderY, (float) n, sliderH);
    place (pitchSlider.get(), u + 8.0f, sliderY, (float) n, sliderH);
    place (tempoSlider.get(), 2.0f * u + 8.0f, sliderY, (float) n, sliderH);
    // Nothing sits beneath this slider, so it also takes the 0.7 u the others leave free: 160 px
    // instead of 139, ending level with the resync button.
    place (stackDecaySlider.get(), 4.0f * u + 8.0f, sliderY, (float) n, (float) h - 130.0f - 2.5f * u);

    // Uses the slider's truncated bottom, so the two buttons meet it without a gap. The tempo
    // slider must already be placed.
    const float underTempo = (float) tempoSlider->getBottom();
    place (resyncButton.get(), 8.0f, underTempo, 2.0f * u, 0.7f * u);
    place (syncLoopButton.get(), 2.0f * u + 8.0f, underTempo, (float) n, 0.7f * u);

    // Both meters are five units tall and end about 4 px above the panel's lower edge, side by
    // side at the right.
    place (thruMeter.get(), (float) w - 8.0f - 2.0f * u, (float) h - 5.0f * u - 4.0f, (float) n, 5.0f * u);
    place (loopsMeter.get(), (float) w - 4.0f - u, (float) h - 5.0f * u - 4.0f, (float) n, 5.0f * u);
    repaint();
}

void VarnControlPanel::paintHeading (juce::Graphics& g, const juce::String& text, int top, float x0, float tw, int verticalRule) const
{
    g.setColour (findColour (10008));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText (text, (int) x0, top, (int) (tw - 8.0f), 16, juce::Justification::centredLeft, true);

    // A radial gradient centred at the left edge, so the same fill fades the horizontal rule to
    // the right and the vertical one downwards.
    g.setGradientFill (juce::ColourGradient (findColour (10020), 0.0f, (float) top, findColour (10000), tw, (float) top, true));
    // A very narrow panel would make the width negative; the rule is then left out.
    if (tw - 8.0f > 0.0f)
        g.fillRect (x0, (float) top + 14.0f, tw - 8.0f, 1.0f);
    if (verticalRule > 0)
        g.fillRect (x0, (float) top + 14.0f, 1.0f, (float) verticalRule);
}

void VarnControlPanel::paint (juce::Graphics& g)
{
    refreshColors();
    const float w = (float) getWidth(), h = (float) getHeight();
    // The hue turns further on a wider panel: 250 px gives 1/60 of a full turn, which is 6
    // degrees.
    const float k = w / 15000.0f;
    const auto bounds = getLocalBounds().toFloat();

    const auto widget = findColour (10001);
    g.setGradientFill (juce::ColourGradient (widget, 0.0f, 0.0f, widget.withMultipliedBrightness (0.75f).withRotatedHue (k), w, 0.0f, false));
    g.fillRoundedRectangle (bounds, 4.0f);
    const auto edge = findColour (10002);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, 0.0f, edge.withRotatedHue (k), w, 0.0f, false));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    // Headings start 4 px left of the first button. The fallback of 8 is that button's usual x, so
    // x0 is 4 either way.
    const float x0 = (float) ((recNewButton != nullptr ? recNewButton->getX() : 8) - 4);
    const float tw = w - x0 - 8.0f;

    // "Master" has a short vertical rule of its own; the others run down their rows.
    g.setColour (findColour (10008));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Master", (int) x0, 2, (int) (tw - 8.0f), 16, juce::Justification::centredLeft, true);
    g.setGradientFill (juce::ColourGradient (findColour (10020), 0.0f, 2.0f, findColour (10000), tw, 2.0f, true));
    if (tw - 8.0f > 0.0f)
        g.fillRect (x0, 16.0f, tw - 8.0f, 1.0f);
    g.fillRect (x0, 16.0f, 1.0f, 30.0f);

    g.setColour (findColour (10008));
    g.setFont (juce::Font (17.0f, juce::Font::italic));
    g.drawText (tempoText (currentBpm), 8, 22, getWidth() / 2, 20, juce::Justification::centredLeft, true);

    if (recNewButton != nullptr)
    {
        // A button at y = 80 puts the heading at 62 and its rule at 76, 4 px above the row.
        const int y1 = recNewButton->getY() - 18;
        paintHeading (g, "New Loop", y1, x0, tw, recNewButton->getHeight());
    }
    if (recCurrentButton != nullptr)
    {
        // This vertical rule runs to 4 px above the panel's bottom: with y2 = 112 and a height of
        // 366 it is 236 px long, from 126 to 362.
        const int y2 = recCurrentButton->getY() - 18;
        paintHeading (g, "Selected Loop", y2, x0, tw, (int) h - (y2 + 14) - 4);
    }
}
