/*
 * Shows an envelope follower's settings and live signal. The knobs bind straight to the follower's
 * parameters, while the two graphic children poll it: the history reads the output at each paint
 * and scrolls its own image, and the range control reads the input peak on a timer. Data flows
 * back through the range control only while the user holds it.
 */
#include "ui/modulation/EnvFollAutoEditor.h"
#include "parameters/EnvFollAutomator.h"
#include "ui/style/PanelPainting.h"

namespace
{
constexpr int graphBackground = 10034;
}

EnvFollAutoEditor::EnvFollAutoEditor (EnvFollAutomator* f)
    : AutoModEditor (f), follower (f), attack (&f->attack), release (&f->release), attackSlope (&f->attackSlope),
      releaseSlope (&f->releaseSlope), syncSlider (&f->sync), hold (&f->hold), history (f), range (f)
{
    addAndMakeVisible (history);
    for (auto* s : { &attack, &release, &attackSlope, &releaseSlope, &syncSlider, &hold })
        addAndMakeVisible (s);
    addAndMakeVisible (range);
}

EnvFollAutoEditor::~EnvFollAutoEditor() = default;

void EnvFollAutoEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    range.setBounds (5, 22, 20, juce::jmax (0, H - 40));
    history.setBounds (45, 0, juce::jmax (0, W - 45), H / 2);
    int x = 35;
    for (auto* s : { &attack, &release, &hold })
    {
        s->setBounds (x, H / 2 + 4, 50, 50);
        x = s->getRight() + 4;
    }
    // The 24 px slope knobs sit centred under their 50 px knobs: (50 - 24) / 2 = 13. They take
    // their place from attack and release, so those must be laid out first.
    attackSlope.setBounds (attack.getX() + 13, attack.getBottom() + 4, 24, 24);
    releaseSlope.setBounds (release.getX() + 13, release.getBottom() + 4, 24, 24);
    syncSlider.setBounds (3 * W / 4, 3 * H / 4 - 20, 40, 40);
}

void EnvFollAutoEditor::paint (juce::Graphics& g)
{
    refreshColors();
    // findColour does not ask the parent by default, so the range control needs its own copy of
    // the refreshed colours.
    copyAllExplicitColoursTo (range);
    g.setColour (findColour (10006));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText ("Range", range.getX() - 5, 0, range.getWidth() + 10, 20, juce::Justification::centred);
}

//==============================================================================
EnvFollAutoEditor::HistGraph::HistGraph (EnvFollAutomator* f) : SyncRepaintProxy (this), follower (f) {}

void EnvFollAutoEditor::HistGraph::resized()
{
    // A zero size keeps the old image, as an image needs at least one pixel each way; any other
    // resize starts an empty history.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics ig (image);
    ig.fillAll (findColour (graphBackground));
}

void EnvFollAutoEditor::HistGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const float v = follower->output.load();
    const int iw = image.getWidth(), ih = image.getHeight();
    // Each paint is one step of the history. The image moves 2 px left, the freed right edge is
    // cleared, and a segment joins the previous output at iw - 3 to the new one at iw - 1. The
    // next shift carries that end to iw - 3, so the segments connect.
    image.moveImageSection (0, 0, 2, 0, juce::jmax (0, iw - 2), ih);
    {
        juce::Graphics ig (image);
        ig.setColour (findColour (graphBackground));
        ig.fillRect (iw - juce::jmin (iw, 3), 0, juce::jmin (iw, 3), ih);
        ig.setColour (findColour (10005));
        // 4 px stay free above and below: in a 108 px high image an output of 0.75 lands at y =
        // 29.
        const float span = (float) ih - 8.0f;
        ig.drawLine ((float) iw - 3.0f, (1.0f - previous) * span + 4.0f, (float) iw - 1.0f, (1.0f - v) * span + 4.0f);
    }
    g.drawImage (image, getLocalBounds().toFloat());
    previous = v;
    paintShine (g, this);
    paintFade (g, this);
}

//==============================================================================
EnvFollAutoEditor::RangeTrigger::RangeTrigger (EnvFollAutomator* f) : follower (f)
{
    setSliderStyle (juce::Slider::TwoValueVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (-60.0, 0.0, 0.0);
    // The limits must be set first, or the slider would clamp these dB values to its default
    // range.
    setMinAndMaxValues (follower->follower.envRangeMin.load(), follower->follower.envRangeMax.load(), juce::sendNotificationAsync);
    // Changes that do not come from the user's hand, such as the initial values above, are not
    // written back to the follower.
    onValueChange = [this] {
        if (! isHeld())
            return;
        const auto r = rangeFor ((float) getMinValue(), (float) getMaxValue());
        follower->follower.setRange (r.getStart(), r.getEnd());
        repaint();
    };
    startTimer (50);
}

EnvFollAutoEditor::RangeTrigger::~RangeTrigger() { stopTimer(); }

// Keeps the window from having zero width. A maximum below the minimum counts as equal to it;
// equal thumbs at -20 give -20..-19, at the top -1..0 and at the bottom -60..-59. Thumbs that
// differ pass unchanged, however close.
juce::Range<float> EnvFollAutoEditor::RangeTrigger::rangeFor (float lo, float maxThumb)
{
    const float hi = juce::jmax (maxThumb, lo);
    if (hi != lo)
        return { lo, hi };
    if (lo >= 0.0f)
        return { -1.0f, 0.0f };
    if (lo <= -60.0f)
        return { -60.0f, -59.0f };
    return { lo, lo + 1.0f };
}

void EnvFollAutoEditor::RangeTrigger::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (graphBackground));
    const float a = juce::jlimit (0.0f, 1.0f, modkit::meterFraction (follower->follower.getInputPeak()));
    g.setColour (findColour (10020).withAlpha ((juce::uint8) 0xa8));
    g.fillRect (0.0f, (1.0f - a) * h, w, a * h);

    g.setColour (findColour (10006));
    for (double v : { getMinValue(), getMaxValue() })
    {
        // The 2 px inset keeps the thick lines inside the view at both ends: with h = 104, -30 dB
        // is halfway and lands at y = 52.
        const float y = (1.0f - (float) valueToProportionOfLength (v)) * (h - 4.0f) + 2.0f;
        g.drawLine (2.0f, y, w - 2.0f, y, 2.5f);
    }
    paintShine (g, this);
}
