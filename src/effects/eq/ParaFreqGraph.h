#pragma once

#include "effects/eq/FFTGraphView.h"
#include "ui/modulation/XY_Graph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ParameterValuesKey.h"

#include <functional>

class LumethEQAP;

/** The parametric equaliser's response graph: every placed band's curve and handles (the large
    ring where the modulated band sits, the small one where the user set it), the summed curve
    of the bands acting on both channels, a dB and frequency grid, and up to three spectra of
    the equaliser's analysers behind the curves. A band is picked and dragged by its handle
    (frequency on x, gain or, for cut filters, Q on y), placed by a double click on empty
    space, and its two parameters' menus open on a right click.

    The graph follows one focused band and is a change broadcaster: it sends a message on every
    focus change and after every hit, drag step and double click, so its owner can keep its
    band panel in step. Showing never writes a band. Message thread only. */
class ParaFreqGraph : public XY_Graph,
                      public juce::ChangeBroadcaster
{
public:
    /** The spectrum choices: which spectra are shown, how they are coloured and how long the
        analysers' window is. Kept in the equaliser's settings as "fft_display", "fft_color"
        and "fft_length". */
    class FFT_Graph_Options : public ColorShiftingComponent
    {
    public:
        /** Options of the equaliser (not owned, may be null), with the stored choices. */
        explicit FFT_Graph_Options (LumethEQAP* equaliser);
        ~FFT_Graph_Options() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        /** Lights the buttons of the current choices, without notification. */
        void refreshUI();
        /** Sets every analyser's window for a length choice (0 S, 1 M, 2 L; others as M). */
        void applyLength();
        /** The analyser window in seconds for a length choice; M for anything but 0..2. */
        static double secondsFor (int lengthChoice) noexcept;

        LumethEQAP* eq;
        /** Given (display, colour) by the view and colour buttons. */
        std::function<void (int, int)> onChange;
        juce::OwnedArray<juce::TextButton> lengthButtons, typeButtons;
        juce::OwnedArray<juce::DrawableButton> colorButtons;
        int display = 1, color = 2, length = 1;

        static constexpr const char* displayKey = "fft_display";
        static constexpr const char* colorKey = "fft_color";
        static constexpr const char* lengthKey = "fft_length";

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFT_Graph_Options)
    };

    /** A graph of the equaliser (which outlives it), or of none. */
    explicit ParaFreqGraph (LumethEQAP* equaliser = nullptr);
    /** Stores the spectrum choices in the equaliser's settings. */
    ~ParaFreqGraph() override;

    /** Focuses band b (-1 for none) on the graph and in the equaliser, links the drag to its
        parameters and sends a change message; the focused band again does nothing. */
    void setFocusedFilter (int b);
    /** A band's handle in pixels: where the user set it (base) or where it sits now, modulated. */
    juce::Point<float> getFilterXY (int band, bool base) const;
    /** The modulated handle's height: from the gain, or from the normalised Q for cut filters. */
    float getFilterY (int band) const;
    /** The shown spectra and their colours for a display (0 Out, 1 In/Out, 2 Diff) and colour
        choice (0 Spectrum, 1 Mono, 2 Highlight); other values leave that part unchanged. */
    void applyOptions (int displayChoice, int colorChoice);

    /** The bands' values, curves and switches, the focus, the buttons, or the pointer on the graph. */
    bool frameChanged() override;
    void refreshGraph() override;
    void paintInfo (juce::Graphics& g) override;
    void resized() override;
    /** Hides the options and picks the band under the pointer (ParaFreqGraphMouse.cpp). */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Where a pointer hits a handle: within this distance of its centre. */
    static constexpr float hitRadius = 16.0f;
    static constexpr float topDb = 36.0f;

    LumethEQAP* eq;
    int focusedFilter = 0;
    juce::TextButton infoButton { "i", "info" }, fftButton { "fft", "info" };
    FFT_Graph_Options options;
    bool highlightFocused = false;
    /** Called on every focus change made by setFocusedFilter; empty by default. */
    std::function<void()> onFocusChange;
    FFTGraphView inputView, outputView, diffView;

private:
    float yForDb (float db) const noexcept { return (topDb - db) / (2.0f * topDb) * (float) getHeight(); }
    /** The overlays' gradient lit at the focused band's place, in its colour. */
    void highlightBand (int band, juce::Colour c, juce::Point<float> effective);
    void drawBand (juce::Graphics& g, int band, const juce::AffineTransform& t);
    void toggleOptions();

    ParameterValuesKey shownValues;
    std::tuple<HandleKey, int, bool, bool, bool, bool> shownState {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParaFreqGraph)
};
