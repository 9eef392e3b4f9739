#pragma once

#include "framework/MySharedData.h"
#include "ui/style/GradientImage.h"
#include "ui/style/SyncRepaintComponent.h"
#include <functional>
#include <tuple>
#include <vector>

class SamplePlayer;

/** One loop on the carousel: the clip's level over two bars around the play position drawn
    as a ring, with a marker at the play position while it plays. It holds its player weakly
    and draws nothing once the player has gone. Message thread only. */
class LooperSpacePad : public SyncRepaintComponent
{
public:
    /** A pad for the player (null allowed), in a random hue of its own. */
    explicit LooperSpacePad (SamplePlayer* player);
    ~LooperSpacePad() override;

    /** Focuses the player. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Draws the frame last shaped (see frameChanged), the ring's body shaded from an image
        made once per size, colour, focus and rotation, or with fromImages false from its
        gradient directly: the two pictures agree to a step of a colour channel. */
    void paintRing (juce::Graphics&, bool fromImages);
    void resized() override {}
    /** Shapes the frame from the player's state, while it plays or records every time, else
        only when the ring's window, the clip, the play position or the focus changed; true
        when it differs from the frame on the screen, and then remembers where. */
    bool frameChanged() override;
    /** Whether the player plays or records, so that every frame shapes the ring anew. */
    bool drawsEveryFrame() const;
    /** Repaints where the last changed frame differs from the one before: the ring's stretches
        that moved and the marker's old and new places, or the whole pad when its colours, size
        or rotation changed. A moving ring of steady level repaints only what moves on it. */
    void repaintFrame() override;
    /** The pad-local area the last changed frame repaints. */
    const juce::RectangleList<int>& getChangedArea() const noexcept { return changedArea; }
    /** Takes the pad-local area a changed frame repaints, when the owner merges the areas of
        many pads; else the pad repaints it. */
    std::function<void (const LooperSpacePad&, const juce::RectangleList<int>&)> repaintThrough;

    /** Points the pad at another player (null allowed). */
    void setPlayer (SamplePlayer* newPlayer);
    SamplePlayer* getPlayer() const;

    /** The samples the ring spans: two bars of the last block's transport, 88200 without a
        sample rate or time signature. */
    static double ringWindow (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;

    /** How far, in 256ths of a pixel, a point of the ring may stray from its drawn place before
        it is drawn again: the levels of a steady sound, read at places that move with the play
        position, tremble by about half this, which would shade the ring's smoothed edge anew
        all round every frame by a few of a channel's 255 steps. */
    static constexpr int stillTolerance = 16;

    juce::Colour colour;
    /** Radians; the display sets it. */
    float rotation = 0.0f;

private:
    /** What one frame draws, every coordinate in 256ths of a pixel as juce's edge tables round
        them. */
    struct Frame
    {
        int width = 0, height = 0;
        float rotation = 0.0f;
        juce::uint32 body = 0, strokeEnd = 0, marker = 0, hole = 0;
        std::vector<juce::Point<int>> outer, inner;
        bool hasMarker = false;
        juce::Point<int> markerFrom, markerTo;

        bool sameLook (const Frame& other) const noexcept;
    };
    /** Shapes the frame the player's state draws now. */
    void shape (Frame& next) const;
    /** Moves into the drawn frame the points that strayed from it, and adds to changedArea
        where they lie; true when any did. */
    bool takeMoves (const Frame& now);
    /** Rebuilds the paths from the drawn frame. */
    void buildPaths (float pixelScale);

    juce::WeakReference<SamplePlayer> player;
    juce::SharedResourcePointer<MySharedData> sharedData;
    Frame drawn, next;
    bool shaped = false, pathsBuilt = false;
    float pathsScale = 0.0f;
    juce::RectangleList<int> changedArea;
    /** The unit directions of the ring's points, for directionsWidth and directionsRotation. */
    mutable std::vector<juce::Point<float>> directions;
    mutable int directionsWidth = 0;
    mutable float directionsRotation = 0.0f;
    juce::Path outer, inner, outline;
    GradientImage bodyShade;
    /** What a paint of a still player draws from: ring window, clip length, position, looping,
        focus, the clip and its level cache's revision, rotation, colour, the player. */
    std::tuple<double, int, float, bool, bool, const void*, int, float, juce::uint32, const void*> stillFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooperSpacePad)
};
