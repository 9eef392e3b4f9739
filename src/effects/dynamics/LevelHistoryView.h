#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "framework/MySharedData.h"
#include "ui/style/SyncRepaintComponent.h"

#include <atomic>

/** The scrolling level history that the dynamics editors share: input and output levels in a
    lower (level) band, the gain in an upper (gain) band, newest at the right, one column per
    history point. It keeps the picture in an image that scrolls by the new columns only, freezes
    while the shared transport stops or a button is held on it, lets the separator between the
    bands be dragged while the info button is on, shows the readouts under the pointer, and
    carries the zoom button that sets its effect's history rate. A subclass gives the gain scale,
    the traces' colours, the background and the grids.

    Message thread only. It is the one reader of its effect's three history queues, which the
    effect makes once and never replaces; the zoom writes the effect's atomic rate. */
class LevelHistoryView : public SyncRepaintComponent
{
public:
    /** What the subclasses set differently. */
    struct Style
    {
        /** Separator as a proportion of the height when the settings hold none. */
        float defaultSeparator = 0.33f;
        /** Pixels between the floor's line and the bottom edge. */
        float levelBottomMargin = 4.0f;
        /** Fewest waiting points worth a scroll. */
        int minBatch = 4;
        /** Rate change per pixel of a zoom drag (right and up raise it). */
        float zoomPerPixel = 200.0f;
        /** The zoom button's icon, stretched with the rate. */
        juce::Path zoomIcon;
        /** Draws the look and feel's own zoom icon instead of zoomIcon. */
        bool zoomIconFromLookAndFeel = false;
        /** Readout markers as dots (else small squares). */
        bool roundMarkers = false;
    };

    /** A view of one effect's histories; reads "infoEnabled" and "graph_separator_prop" from the
        effect's settings tree, which outlives it. */
    LevelHistoryView (juce::ValueTree& effectSettings, std::atomic<float>& historyRate, LockFreeQueue::Ptr inQueue,
                      LockFreeQueue::Ptr gainQueue, LockFreeQueue::Ptr outQueue, Style style);
    /** Writes the two view settings back. */
    ~LevelHistoryView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    /** New columns waiting, a full redraw due, the view's own state or the effect's drawing. */
    bool frameChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Drags set the history rate within 20..2000 from its value at the press. */
    class ZoomButton : public juce::Component
    {
    public:
        ZoomButton (std::atomic<float>& historyRate, float perPixel, juce::Path icon, bool iconFromLookAndFeel);
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        std::atomic<float>& rate;
        float perPixel;
        juce::Path icon;
        bool iconFromLookAndFeel;
        float dragStartRate = 0.0f;
        /** The square the icon is stretched into at the current rate. */
        juce::Rectangle<float> iconBox() const noexcept;
    };

    // Geometry, for a view of the current size.
    float separatorY() const noexcept { return separator * (float) getHeight(); }
    float levelTop() const noexcept { return separatorY() + 10.0f; }
    float levelSpan() const noexcept { return (float) getHeight() - levelTop() - style.levelBottomMargin; }
    /** The y of a level in dB in the level band, and the level at a y. */
    float yOfLevel (float dB) const noexcept;
    float levelAtY (float y) const noexcept;
    /** The y of a gain in dB in the gain band. */
    virtual float yOfGain (float gainDb) const noexcept = 0;
    /** True while the shared transport plays and no button is held on the view. */
    bool isLive() const;
    /** The "IN ", "OUT " and "GR " texts of the column under the last pointer position. */
    juce::StringArray getReadouts() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    /** The effect's settings tree, which the effect may replace when its settings load. */
    juce::ValueTree& settings;
    LockFreeQueue::Ptr inQueue, gainQueue, outQueue;
    Style style;
    juce::Image historyImage { juce::Image::ARGB, 400, 400, true };
    juce::Array<float> inHistory, outHistory, gainHistory;
    int historyLength = 500;
    int writeIndex = 0;
    float lastInY = 100.0f, lastOutY = 100.0f, lastGainY = 100.0f;
    bool needsFullRedraw = true;
    float rangeDb = -60.0f;
    float separator = 0.33f;
    bool draggingSeparator = false;
    ZoomButton zoomButton;
    juce::TextButton infoButton { "i", "info" };
    /** The pointer's x over the view, -1 when it is elsewhere. */
    float pointerX = -1.0f;

protected:
    /** Draws the new stretch of the three traces into the image (g draws on it). The level
        paths start at the last column drawn; closed() closes one down to the bottom edge. */
    virtual void drawTraces (juce::Graphics& g, const juce::Path& in, const juce::Path& out, const juce::Path& gain) = 0;
    /** The area under the picture. */
    virtual void paintBackground (juce::Graphics& g) = 0;
    /** The overlays shown with the info button on or a button held. */
    virtual void paintOverlays (juce::Graphics& g) = 0;
    /** Last strokes over everything. */
    virtual void paintFinish (juce::Graphics& g) = 0;
    /** Whether what the subclass draws from its effect (curve, levels) changed since the last
        call; asked once per due frame. */
    virtual bool effectDrawingChanged() = 0;

    /** A level path closed down to the image's bottom edge. */
    juce::Path closed (juce::Path p) const;
    /** The readouts, while a button is held or, stopped, the pointer is over the view. */
    void paintReadouts (juce::Graphics& g);
    /** The strip behind the scale labels (palette 10000) at the left edge. */
    void paintScaleStrip (juce::Graphics& g);
    /** The separator line with its grip. */
    void paintSeparator (juce::Graphics& g);
    /** True over the separator's grip while the info button is on. */
    bool nearSeparator (juce::Point<float> p) const noexcept;
    int columnIndex (float x) const noexcept;

private:
    void updateHistoryImage();
    /** Live, info on, button held, pointer, separator: as the last frame saw them. */
    std::tuple<bool, bool, bool, float, float> shownView {};
    void drawNewColumns (int count);

    float pathStartX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelHistoryView)
};
