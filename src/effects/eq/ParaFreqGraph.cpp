/*
 * Draws the equaliser's placed bands, their summed curve and the grid, and keeps the focused band,
 * the drag's parameters and the spectrum views in step. frameChanged() decides whether a new
 * picture is needed; refreshGraph() then draws the curves into the graph's image and, through
 * drawBand(), may recolour the spectrum views. Handles, curves and grid must share one dB scale,
 * which yForDb() and the transform in refreshGraph() both express. The spectrum choices are read
 * from the equaliser's settings on construction and written back on destruction.
 */
#include "effects/eq/ParaFreqGraph.h"
#include "effects/eq/LumethEQAP.h"
#include "framework/globals.h"

namespace
{
// Capped before the cast, as a value over 255 would wrap round in eight bits. Callers pass no
// negative values.
juce::uint8 alphaOf (float a) noexcept { return (juce::uint8) juce::jmin (255, juce::roundToInt (a)); }

/** A gradient across a view: `edge` fading out at both ends, `inner` just inside them. */
juce::ColourGradient edgeFadedGradient (juce::Colour edge, juce::Colour inner, float width)
{
    juce::ColourGradient g (edge.withAlpha (0.0f), 0.0f, 0.0f, edge.withAlpha (0.0f), width, 0.0f, false);
    g.addColour (0.05, inner);
    g.addColour (0.95, inner);
    return g;
}

// The position the user set, 0 to 1, without modulation; a missing parameter reads as 0.
float normalisedBase (const MidiParam* p) noexcept { return p != nullptr ? p->getValue() : 0.0f; }

// The value with modulation, in the parameter's own units, so it can go straight to yForDb() or
// the frequency mapping.
float effectiveValue (const MidiParam* p) noexcept
{
    auto* vo = p != nullptr ? p->getValueObject() : nullptr;
    return vo != nullptr ? vo->value.load() : 0.0f;
}

float baseInUnits (const MidiParam* p) noexcept
{
    return p != nullptr ? p->getNormalisableRange().convertFrom0to1 (p->getValue()) : 0.0f;
}
}   // namespace

ParaFreqGraph::ParaFreqGraph (LumethEQAP* equaliser)
    : XY_Graph (equaliser, equaliser != nullptr ? 1 : -1, equaliser != nullptr ? 2 : -1),
      eq (equaliser),
      options (equaliser),
      inputView (equaliser != nullptr ? &equaliser->inputAnalyser : nullptr),
      outputView (equaliser != nullptr ? &equaliser->outputAnalyser : nullptr),
      diffView (equaliser != nullptr ? &equaliser->comparisonAnalyser : nullptr)
{
    // drawBand() draws the handles of the placed bands, so the base class's single handle is not
    // wanted.
    drawHandle = false;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    for (auto* b : { &infoButton, &fftButton })
    {
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgrey);
    }
    infoButton.setToggleState (true, juce::dontSendNotification);
    fftButton.onClick = [this] { toggleOptions(); };
    diffView.differenceStyle = true;

    addAndMakeVisible (infoButton);
    for (auto* v : { &inputView, &outputView, &diffView })
    {
        // The views cover the whole graph and lie over the info button, which was added before
        // them; they must let the pointer through or neither button nor graph would get it.
        v->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (v);
    }
    addAndMakeVisible (fftButton);
    addChildComponent (options);

    options.onChange = [this] (int d, int c) { applyOptions (d, c); };
    if (eq != nullptr)
    {
        const auto& settings = eq->settingsTree;
        options.display = settings.getProperty (FFT_Graph_Options::displayKey, 1);
        options.color = settings.getProperty (FFT_Graph_Options::colorKey, 2);
        options.length = settings.getProperty (FFT_Graph_Options::lengthKey, 1);
    }
    // Lighting the buttons sends no notification, so the stored choices have to be applied by the
    // two calls that follow.
    options.refreshUI();
    options.applyLength();
    applyOptions (options.display, options.color);
}

ParaFreqGraph::~ParaFreqGraph()
{
    if (eq != nullptr && eq->settingsTree.isValid())
    {
        eq->settingsTree.setProperty (FFT_Graph_Options::displayKey, options.display, nullptr);
        eq->settingsTree.setProperty (FFT_Graph_Options::colorKey, options.color, nullptr);
        eq->settingsTree.setProperty (FFT_Graph_Options::lengthKey, options.length, nullptr);
    }
}

//==============================================================================
void ParaFreqGraph::setFocusedFilter (int b)
{
    // The new focus is stored before the callbacks run, so a callback that sets the same band
    // again returns here instead of recursing.
    if (b == focusedFilter)
        return;
    focusedFilter = b;
    if (eq != nullptr)
        eq->focusBand (b);
    if (onFocusChange)
        onFocusChange();
    // A focus of -1 skips this and leaves the drag linked to the parameters it had; the message
    // still goes out.
    if (eq != nullptr && juce::isPositiveAndBelow (b, LumethEQAP::numBands))
    {
        auto& band = eq->bands[(size_t) b];
        auto* gain = band.gainParam.get();
        linkXY (band.frequencyParam.get(), gain != nullptr && gain->isEnabled() ? gain : band.qParam.get());
    }
    sendChangeMessage();
}

// Needs an equaliser and a valid band index; neither is checked.
float ParaFreqGraph::getFilterY (int b) const
{
    const auto& band = eq->bands[(size_t) b];
    const auto* gain = band.gainParam.get();
    if (gain != nullptr && gain->isEnabled())
        return yForDb (effectiveValue (gain));
    const auto* q = band.qParam.get();
    const float mod = q != nullptr && q->getValueObject() != nullptr ? q->getValueObject()->modOffset.load() : 0.0f;
    // A higher Q sits higher up. The offset is in normalised terms and is subtracted with the
    // base: Q at 0.25 with an offset of 0.25 in a view 200 high gives 0.5 * 200 = 100.
    return juce::jlimit (0.0f, 1.0f, 1.0f - normalisedBase (q) - mod) * (float) getHeight();
}

juce::Point<float> ParaFreqGraph::getFilterXY (int b, bool base) const
{
    const auto& band = eq->bands[(size_t) b];
    const auto* freq = band.frequencyParam.get();
    const float hz = base ? baseInUnits (freq) : effectiveValue (freq);
    // Limited before the mapping, so a frequency modulated out of 20 .. 20000 Hz keeps its handle
    // at the view's edge.
    const float x = (float) getWidth() * juce::jlimit (0.0f, 1.0f, AudioSpectrumMel.convertTo0to1 (juce::jlimit (20.0f, 20000.0f, hz)));
    if (! base)
        return { x, getFilterY (b) };
    const auto* gain = band.gainParam.get();
    if (gain != nullptr && gain->isEnabled())
        return { x, yForDb (baseInUnits (gain)) };
    return { x, (1.0f - normalisedBase (band.qParam.get())) * (float) getHeight() };
}

//==============================================================================
bool ParaFreqGraph::frameChanged()
{
    // The debug frame-rate readout changes with every frame.
    if (sharedData->debugMode.load() || isMouseOverOrDragging())
        return true;
    // Every key is asked, so each keeps what this frame saw. The curves follow the audio
    // thread's designs, which glide on after the parameters stop, and the bands' switches.
    const bool curves = eq != nullptr && eq->refreshResponseCurves (getWidth());
    const bool values = eq != nullptr && shownValues.changed (*eq);
    const bool state = keyChanged (shownState, { handleKey(), focusedFilter, infoButton.getToggleState(), fftButton.getToggleState(),
                                                 highlightFocused, options.isVisible() });
    return curves || values || state;
}

void ParaFreqGraph::refreshGraph()
{
    juce::Graphics g (graphImage);
    g.fillAll (findColour (10034));
    if (eq == nullptr)
        return;
    const int W = getWidth(), H = getHeight();
    // Must come before the paths are fetched, so that they are laid out for the present width.
    eq->refreshResponseCurves (W);
    const auto sum = eq->getFreqResponse (-1);
    const auto bounds = sum.getBounds();
    // An empty curve has no width; 1 avoids dividing by it.
    const float span = bounds.getWidth() > 0.0f ? bounds.getWidth() : 1.0f;
    // One transform for every curve: grid index across the width, dB on the fixed +-36 scale.
    const auto t = juce::AffineTransform::translation (-bounds.getX(), -topDb)
                       .scaled ((float) W / span, -(float) H / (2.0f * topDb));

    for (int i = 0; i < LumethEQAP::numBands; ++i)
        if (eq->bands[(size_t) i].set.load())
            drawBand (g, i, t);

    // Stroked after the bands so that their fills do not cover it.
    g.setColour (findColour (10006).withAlpha ((juce::uint8) 0xA8));
    g.strokePath (sum, juce::PathStrokeType (1.3f), t);
}

void ParaFreqGraph::drawBand (juce::Graphics& g, int i, const juce::AffineTransform& t)
{
    auto& band = eq->bands[(size_t) i];
    const auto base = getFilterXY (i, true), eff = getFilterXY (i, false);
    const bool enabled = band.enabled.load(), focused = i == focusedFilter;
    auto c = band.bandColour;
    if (! enabled)
        c = c.withSaturation (0.0f).withAlpha ((juce::uint8) 0xA8);
    // Only the focused band lights the spectra, with its colour taken before the dimming that
    // other bands get below.
    if (focused && highlightFocused)
        highlightBand (i, c, eff);
    // Dimming multiplies the alpha already set, so a band that is both switched off and out of
    // focus goes from 168 to 50.
    if (! focused)
        c = c.withAlpha (alphaOf (0.3f * (float) c.getAlpha())).withMultipliedSaturation (0.5f);

    g.setColour (c);
    g.drawEllipse (eff.x - 6.0f, eff.y - 6.0f, 12.0f, 12.0f, 1.6f);
    g.setColour (c.withAlpha (alphaOf (0.5f * (float) c.getAlpha())));
    g.fillEllipse (eff.x - 6.0f, eff.y - 6.0f, 12.0f, 12.0f);

    const auto c2 = c.withRotatedHue (0.07f).withAlpha (alphaOf (0.5f * (float) c.getAlpha()));
    const auto c2Fill = c2.withAlpha (alphaOf (0.66f * (float) c2.getAlpha()));
    g.setColour (c2);
    g.drawEllipse (base.x - 4.0f, base.y - 4.0f, 8.0f, 8.0f, 1.2f);
    g.setColour (c2Fill);
    g.fillEllipse (base.x - 4.0f, base.y - 4.0f, 8.0f, 8.0f);

    const float d = eff.getDistanceFrom (base);
    // Without modulation both handles coincide, and the direction below would divide by zero.
    if (d > 0.0f)
    {
        const auto u = (base - eff) / d;
        // Runs from the rim of the large ring towards the small one and stops 14 pixels before its
        // centre: at a distance of 50, from 6 to 36.
        const auto from = eff + u * 6.0f, to = eff + u * (d - 14.0f);
        g.drawLine ({ from, to }, 1.0f);
    }

    // A band that is switched off keeps its handles, so it can still be found, but shows no curve.
    if (! enabled)
        return;
    auto k = c2;
    if (! focused)
        k = c2.withAlpha (alphaOf (0.33f * (float) c2.getAlpha())).withMultipliedBrightness (0.66f);
    const auto path = eq->getFreqResponse (i);
    if (focused)
    {
        g.setColour (k.withAlpha ((juce::uint8) 0x80));
        g.strokePath (path, juce::PathStrokeType (1.0f), t);
    }
    // The fixed alpha replaces the one in k, so fills are equally faint with or without focus, and
    // the focused band stands out by its outline and brightness.
    g.setColour (k.withAlpha ((juce::uint8) 0x1A));
    g.fillPath (path, t);
}

void ParaFreqGraph::highlightBand (int i, juce::Colour c, juce::Point<float> eff)
{
    const auto& band = eq->bands[(size_t) i];
    const auto h = findColour (10020).withMultipliedSaturation (0.66f).withBrightness (0.6f);
    const auto* gain = band.gainParam.get();
    const float qBase = normalisedBase (band.qParam.get());
    // The further the gain is from its middle, the stronger the colour: 0.5 at the middle, 0.725
    // at a normalised 0.75 and 0.95 at either end. Without a gain, Q from 0 to 1 covers the same
    // range.
    const float s = gain != nullptr && gain->isEnabled() ? std::abs (gain->getValue() - 0.5f) * 0.9f + 0.5f : qBase * 0.45f + 0.5f;
    // Half the width of the lit spot as a share of the view, from 0.3 at the lowest Q down to 0.03
    // at the highest.
    const float w = qBase * -0.27f + 0.3f;
    const float xn = getWidth() > 0 ? eff.x / (float) getWidth() : 0.0f;

    for (auto* view : { &outputView, &diffView })
    {
        if (! view->isVisible())
            continue;
        // Built afresh on each call; adding to the old gradient would leave a trail of stops as
        // the band moves.
        auto gradient = edgeFadedGradient (h, h, (float) view->getWidth());
        const std::pair<float, juce::Colour> spot[] = { { xn - w, h }, { xn, c.withSaturation (s) }, { xn + w, h } };
        // Keeps the spot inside the fading ends, whose stops sit at 0.05 and 0.95. With xn at 0.2
        // and w at 0.3, the left stop at -0.1 is dropped and the right one at 0.5 stays.
        for (const auto& [at, colour] : spot)
            if (at > 0.06f && at < 0.94f)
                gradient.addColour (at, colour);
        view->fillGradient = gradient;
    }
}

void ParaFreqGraph::applyOptions (int d, int c)
{
    struct Shown
    {
        bool in, out, diff;
    };
    if (juce::isPositiveAndBelow (d, 3))
    {
        const Shown shown[] = { { false, true, false }, { true, true, false }, { false, false, true } };
        inputView.setVisible (shown[d].in);
        outputView.setVisible (shown[d].out);
        diffView.setVisible (shown[d].diff);
        if (d == 0)
            outputView.trailDecay = 0.9f;
        else if (d == 1)
        {
            inputView.trailDecay = 0.0f;
            outputView.trailDecay = 0.5f;
        }
        else
            diffView.trailDecay = 0.85f;
    }

    const auto widthOf = [] (const juce::Component& v) { return (float) v.getWidth(); };
    const auto mono = findColour (10020).withMultipliedSaturation (0.66f).withBrightness (0.6f);
    if (c == 0)
    {
        const auto g = juce::Colours::purple.withSaturation (0.7f).withBrightness (0.45f);
        for (auto* v : { &outputView, &diffView })
        {
            // The hue turns with the position and ends at 0.95, as a full turn would come back to
            // the first hue.
            juce::ColourGradient spectrum (g.withAlpha (0.0f), 0.0f, 0.0f, g.withRotatedHue (0.95f), widthOf (*v), 0.0f, false);
            for (float stop : { 0.2f, 0.4f, 0.6f, 0.8f })
                spectrum.addColour (stop, g.withRotatedHue (stop));
            v->fillGradient = spectrum;
        }
        // Must be off here and for the mono choice, or drawBand() would replace these gradients at
        // the next refresh.
        highlightFocused = false;
    }
    else if (c == 1)
    {
        for (auto* v : { &inputView, &diffView })
            v->fillGradient = edgeFadedGradient (mono, mono.withMultipliedBrightness (0.5f), widthOf (*v));
        outputView.fillGradient = edgeFadedGradient (mono, mono, widthOf (outputView));
        highlightFocused = false;
    }
    else if (c == 2)
    {
        for (auto* v : { &inputView, &outputView, &diffView })
            v->fillGradient = edgeFadedGradient (mono, mono.withMultipliedBrightness (0.5f), widthOf (*v));
        // The gradients above are only a start for the output and difference views: while shown,
        // they get the lit version once a focused, placed band is drawn.
        highlightFocused = true;
    }
}

//==============================================================================
void ParaFreqGraph::paintInfo (juce::Graphics& g)
{
    // This is where the button comes back after the view has grown, since resized() only ever
    // hides it.
    fftButton.setVisible (infoButton.getToggleState() && getHeight() >= 101);
    if (! infoButton.getToggleState())
        return;
    const int W = getWidth(), H = getHeight();
    const auto line = findColour (10006).withAlpha ((juce::uint8) 0x26);
    const auto text = findColour (10006).withAlpha ((juce::uint8) 0x73);
    g.setFont (12.0f);
    for (int hz : { 50, 200, 500, 1000, 2000, 5000, 10000, 15000 })
    {
        const int x = (int) ((float) W * AudioSpectrumMel.convertTo0to1 ((float) hz));
        g.setColour (line);
        g.fillRect (x, 0, 1, H);
        g.setColour (text);
        g.drawText (juce::String (hz), x + 2, H - 14, 30, 12, juce::Justification::centredLeft, false);
    }
    for (int db = -24; db <= 24; db += 6)
    {
        // The grid uses the handles' scale, so a band at +6 dB has its handle on the line marked
        // 6.
        const int y = (int) yForDb ((float) db);
        if (W > 12)
        {
            g.setColour (line);
            g.fillRect (10, y, W - 12, 1);
        }
        g.setColour (text);
        g.drawText (juce::String (db), 2, y - 14, 30, 12, juce::Justification::centredRight, false);
    }
}

void ParaFreqGraph::resized()
{
    const int W = getWidth(), H = getHeight();
    // For smaller views the image keeps its former size.
    if (W >= 41 && H >= 11)
        rescaleImageToSize();
    for (auto* v : { &inputView, &outputView, &diffView })
        v->setBounds (getLocalBounds());
    infoButton.setBounds (W - 24, 4, 20, 20);
    fftButton.setBounds (W - 24, 24, 20, 20);
    if (H < 101)
        fftButton.setVisible (false);
}

void ParaFreqGraph::toggleOptions()
{
    // Placed on each toggle because resized() does not move the panel. It ends 4 pixels left of
    // the button: with the button at 376 it spans 206 to 372.
    options.setBounds (fftButton.getX() - 170, fftButton.getY(), 166, 200);
    // The click has already flipped the toggle state, so it can be used directly as the panel's
    // visibility.
    options.setVisible (fftButton.getToggleState());
    options.toFront (false);
}
