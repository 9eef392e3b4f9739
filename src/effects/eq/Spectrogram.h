#pragma once

#include "effects/eq/FFT_History.h"
#include "ui/style/SyncRepaintComponent.h"

/** The edges of a component, for its lit bevels. */
enum Edge
{
    top = 0,
    right = 1,
    bottom = 2,
    left = 3
};

/** A thin trapezoid, 4 px deep, along one edge of the component, reaching 2 px outside it.
    Uses the component's own bounds when no display holds it. Message thread. */
juce::Path getBevelPath (juce::Component* component, Edge edge);
/** How bright an edge is lit: 1 + d cos(a + phi), the edge facing away from its monitor's
    centre up to 50 % brighter, the opposite one as much darker. Message thread. */
float getBevelBrightness (juce::Component* component, Edge edge);
/** The same for a light angle a (radians) and depth d (0 .. 0.5). */
float bevelBrightness (float a, float d, Edge edge);

/** The bar-synchronous spectrogram: one column per frame of a history, overwritten in place as
    the history advances, with a gold cursor, a frequency grid and lit bevel edges. The
    display-mode selector in the top-left corner chooses what a pixel shows.
    Message thread only; the history must outlive the view. */
class Spectrogram : public SyncRepaintComponent
{
public:
    explicit Spectrogram (FFT_History* historyToShow);
    ~Spectrogram() override;

    // The base's hover behaviour is switched off.
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** True once the history has completed a frame not yet drawn: nothing else moves the picture. */
    bool frameChanged() override;

    /** What the row at t (0 bottom, 1 top) of a frame shows in the selected mode; 0 for an
        index outside its array. Caller holds the history's frames lock. */
    float getSpectralDataForY (FFT_Frame* frame, float t) const;

    /** One mark of the frequency grid: its frequency, its row, and whether a line and a label are drawn. */
    struct GridMark
    {
        float frequency;
        int y;
        bool line, label;
    };
    /** The grid of a view size: lines at 30 .. 100, 200 .. 1000, 2000 .. 10000 and 12000 ..
        20000 Hz when the view is wider than 34, labels at 100, 1000 and 10000 Hz. */
    static juce::Array<GridMark> getGridMarks (int width, int height);

    FFT_History* history;
    juce::Image image;
    juce::ComboBox displayMode;
    int drawnColumn = 0;

private:
    /** Draws the columns of the frames completed since the last paint. */
    void drawNewColumns();
    void drawColumn (int column, int numColumns);
    void drawGrid (juce::Graphics& g);
    void drawBevels (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spectrogram)
};
