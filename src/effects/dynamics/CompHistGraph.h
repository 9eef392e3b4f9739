#pragma once

#include "framework/MySharedData.h"
#include "ui/style/SyncRepaintComponent.h"

class CompressorProcessor;

/** A compressor's recent past, newest at the right: input and output levels as filled curves in
    the lower (level) area, the gain change as a line in the upper (gain) area. It scrolls while
    the shared transport plays and freezes when it stops or a button is held on it. The threshold
    line and the separator between the areas can be dragged; the zoom button sets the history
    rate; the info button shows scales, labels and the readouts under the pointer.

    Message thread only. It is the one reader of the compressor's three history queues. */
class CompHistGraph : public SyncRepaintComponent
{
public:
    /** A graph of the compressor, which outlives it; reads its view settings. */
    explicit CompHistGraph (CompressorProcessor* compressorToShow);
    /** Writes its view settings. */
    ~CompHistGraph() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Drags set the compressor's history rate: +200 per pixel right or up, within 20..2000. */
    class ZoomButton : public juce::Component
    {
    public:
        explicit ZoomButton (CompressorProcessor* c) : compressor (c) {}
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        CompressorProcessor* compressor;
        float dragStartRate = 0.0f;
    };

    // Geometry, for a graph of the current size.
    float separatorY() const noexcept { return separator * (float) getHeight(); }
    float levelTop() const noexcept { return separatorY() + 10.0f; }
    float levelSpan() const noexcept { return (float) getHeight() - levelTop() - 4.0f; }
    /** The y of a level in dB in the level area, and the level at a y. */
    float yOfLevel (float dB) const noexcept;
    float levelAtY (float y) const noexcept;
    /** The y of a gain change in dB in the gain area (increases on the no-change line). */
    float yOfGain (float gainDb) const noexcept;
    /** The threshold in dB. */
    float thresholdDb() const noexcept;
    /** True while the shared transport plays and no button is held on the graph. */
    bool isLive() const;
    /** The "IN ", "OUT " and "GR " texts of the column under the last pointer position. */
    juce::StringArray getReadouts() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    CompressorProcessor* compressor;
    juce::Image historyImage { juce::Image::ARGB, 400, 400, true };
    juce::Array<float> inHistory, outHistory, gainHistory;
    int historyLength = 500;
    int writeIndex = 0;
    float lastInY = 100.0f, lastOutY = 100.0f, lastGainY = 100.0f;
    bool needsFullRedraw = true;
    float rangeDb = -60.0f;
    float thresholdDragStart = -1.0f;
    float separator = 0.33f;
    bool draggingSeparator = false;
    ZoomButton zoomButton;
    juce::TextButton infoButton { "i", "info" };
    /** The pointer's x over the graph, -1 when it is elsewhere. */
    float pointerX = -1.0f;

private:
    void updateHistoryImage();
    void drawNewColumns (int count);
    void paintBackground (juce::Graphics& g);
    void paintOverlays (juce::Graphics& g);
    void paintReadouts (juce::Graphics& g);
    void paintGrid (juce::Graphics& g, bool gainArea);
    int columnIndex (float x) const noexcept;
    bool nearThreshold (float y) const noexcept;
    bool nearSeparator (juce::Point<float> p) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompHistGraph)
};
