#pragma once

#include "ui/looper/PositionIndicator.h"
#include "ui/looper/WaveNavigator.h"
#include "ui/style/SyncRepaintComponent.h"
#include <optional>
#include <tuple>

class SamplePlayer;

/** The clip of one loop player drawn as a level waveform with its play position, bars, eight
    numbered cue markers and title. A press plays from the point, a drag scrubs (the playback
    glides towards the pointer), the release lets go; audio files, file-tree items, paths and
    web addresses dropped on it load into the player, and a drag far outside exports the clip's
    file. A clip over a minute gets a navigator strip that picks the shown window.

    Message thread only. What it reads of the player (position, rate, flags, envelope level)
    are atomic snapshots; what it writes (cues, the scrub-hold flag) are single atomic stores
    that the audio thread takes at its next block; play and stop are queued requests. */
class WaveformViewer : public SyncRepaintComponent,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public DisplayTimer
{
public:
    /** A viewer for the player; null leaves it empty until setSamplePlayer. */
    explicit WaveformViewer (SamplePlayer* player);
    ~WaveformViewer() override;

    /** Points the viewer, its markers and a new navigator at another player; null or the same
        player changes nothing. */
    void setSamplePlayer (SamplePlayer* player);
    /** Re-reads the window and the load button's state, hides the markers and lays out again. */
    void refreshUI();
    /** Rebuilds the waveform outline from the clip's level cache, for the shown window. Only
        while showing: a hidden viewer keeps an empty path. */
    void RebuildPath();
    /** True when the player's clip is over a minute at the shared sample rate. */
    bool isLongClip() const;

    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDropped (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** While the player plays, records, downloads or is scrubbed, every frame; otherwise only
        when something it draws from changed (see picture). */
    bool frameChanged() override;
    /** While only the play line moved since the last whole paint, the strips it left and
        entered; otherwise the whole viewer. */
    void repaintFrame() override;

    /** The frame that shows a hovering drop. */
    void paintEdges (juce::Graphics&);
    /** The clip fraction under x: (x / width) x viewLength + viewStart. */
    double fractionAt (float x) const;
    /** The title shown: the track title, else the file name, without a final "_p". */
    juce::String getTitleText() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ColourGradient waveGradient;
    juce::Colour waveColour;
    juce::WeakReference<SamplePlayer> player;
    juce::Path wavePath;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    /** The sample position a held press asks for; -1 between presses. */
    double scrubTarget = -1.0;
    /** When the timer last rebuilt a growing or empty outline, in milliseconds. */
    double lastPathRefresh = -1.0e9;
    /** The timer's period: short only while a press steers a scrub. */
    static constexpr int scrubIntervalMs = 10, restIntervalMs = 100;
    std::unique_ptr<WaveNavigator> navigator;
    juce::OwnedArray<PositionIndicator> markers;
    bool dragHover = false;
    int selectedMarker = 0;
    float viewStart = 0.0f, viewLength = 1.0f;
    /** How many times the outline was built; diagnostics and the benchmark read it. */
    int pathBuilds = 0;
    /** Counts the builds that changed the outline or its colours: an empty clip's outline is
        built again while it stays empty, and that must not ask for another frame. */
    int pathRevision = 0;

    /** Clips with fewer samples than this in the window draw flat. */
    static constexpr int minSamplesToDraw = 100;

    /** Places the load button, the navigator and the markers for the current size. */
    void layOutChildren();

private:
    /** What the play line and its glow are drawn from. */
    struct PlayLine
    {
        /** Negative when no line is drawn. */
        float x = -1.0f;
        /** The glow's trail in pixels, signed as the playback runs: 10 x the smoothed rate. */
        float trail = 0.0f;
        float gain = 0.0f;
        float envelope = 1.0f;
    };

    void selectMarker (int index);
    void paintCompact (juce::Graphics&);
    /** RebuildPath's work, into an empty wavePath. */
    void buildPath();
    void paintNotLoaded (juce::Graphics&);
    void paintBars (juce::Graphics&);
    void paintPositionLine (juce::Graphics&, juce::Rectangle<int> area);
    void paintWave (juce::Graphics&);
    /** Everything that does not move with the line, and the line's colour under the outline
        over lineArea. */
    void paintStill (juce::Graphics&, juce::Rectangle<int> lineArea);
    /** Draws the still pictures again when anything in them changed. */
    void refreshStillImages();
    void paintTitle (juce::Graphics&);
    void paintGlow (juce::Graphics&, const PlayLine&);
    void showAdminMenu();
    void steerScrub();
    void setFreq (float rate);
    int clipLength() const;

    PlayLine readPlayLine();
    /** The columns a line and its glow may touch, the glow's antialiased edges included. */
    juce::Rectangle<int> lineArea (const PlayLine&) const;

    /** What a paint draws from but for the play line: size, place on screen (the palette follows
        it, and a new palette repaints everything), wave colour, clip length, loading or saving,
        recording or stacking, play mode, bars, shown window, sample rate, outline builds, drop
        hover, the title's track title and file revision, the player. */
    using Picture = std::tuple<int, int, juce::Point<int>, juce::uint32, int, bool, bool, bool, int,
                               float, float, float, double, int, bool, juce::String, int, const void*>;
    Picture picture() const;
    /** A still player's last frame. */
    Picture stillFrame {};
    /** The line every paint draws until the next frame: a strip painted later then agrees with
        the rest of the viewer. Empty until a paint reads it anew. */
    std::optional<PlayLine> shownLine;
    /** What the last whole frame asked to be drawn but for the line; empty once a paint drew
        something else, so that the next frame is whole. */
    std::optional<Picture> paintedPicture;
    /** The still picture, without the line and with the line in every column; what they were
        drawn from (the picture and the palette's background and text) and the outline they show. */
    using StillKey = std::tuple<Picture, juce::uint32, juce::uint32>;
    juce::Image still, stillLined;
    StillKey stillKey {};
    juce::Path stillPath;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveformViewer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformViewer)
};
