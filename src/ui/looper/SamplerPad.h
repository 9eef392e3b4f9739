#pragma once

#include "framework/MySharedData.h"
#include "ui/style/GradientImage.h"
#include "ui/style/SyncRepaintComponent.h"
#include <tuple>

class SamplePlayer;
class MidiParam;

/** The small square that stands for one loop player under the carousel. A press in its upper
    left (the launch area) holds the player's "Launch" at 1 while the button is down, or opens
    the load menu for an empty, unarmed player; any press focuses the player; a right click
    opens the load and MIDI-learn menu. Audio files, web addresses and plug-ins can be dropped
    on it, and a drag out of it hands the clip's file to other applications. It draws the
    player's state colour, download progress, a level envelope around the play position and
    a state icon. It holds the player weakly and does nothing once the player has gone.
    Message thread only. */
class SamplerPad : public SyncRepaintComponent,
                   public juce::ChangeListener,
                   public juce::DragAndDropTarget,
                   public juce::FileDragAndDropTarget
{
public:
    /** A pad for the player (null allowed). */
    explicit SamplerPad (SamplePlayer* player);
    ~SamplerPad() override;

    void mouseExit (const juce::MouseEvent&) override;
    /** Lights the launch area when the pointer enters the pad inside it. */
    void mouseEnter (const juce::MouseEvent&) override;
    /** Repaints when the pointer crosses into or out of the launch area, which lights up. */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    /** Works out what a paint would draw now and keeps it for the paints to come; true when that
        differs from the frame on the screen. A still player is judged from its flags alone. */
    bool frameChanged() override;
    /** Where only the envelope moved, the area it moved in; otherwise the whole pad. */
    void repaintFrame() override;
    /** Any change of the player repaints the pad. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaintNow(); }

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDropped (const SourceDetails& details) override;

    /** True for exactly one file, which then lights the pad up. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    /** Points the pad at another player (null allowed) and re-binds "Launch". */
    void setPlayer (SamplePlayer* newPlayer);
    SamplePlayer* getPlayer() const;
    MidiParam* getLaunchParam() const;

    /** The right-click menu: "Load", "Midi Learn" and, for administrators, the parameter's lines. */
    juce::PopupMenu buildContextMenu();
    /** What a menu choice does, for the pad if it still exists. */
    static void menuCallback (int id, juce::Component::SafePointer<SamplerPad> pad);

    /** Whether a pad-local point lies in the open launch area, 0 < x, y < 0.55 of the size. */
    static bool isInLaunchArea (juce::Point<int> p, int width, int height) noexcept;
    /** The samples the envelope spans: a quarter bar of the last block's transport, 11025
        without a sample rate or time signature. */
    static float envelopeWindow (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;

    bool dragHover = false;
    /** The cached level envelope. */
    juce::Path waveformPath;

private:
    void showMenu (juce::PopupMenu menu, juce::Point<int> screenPosition);
    /** Keeps the launch area's highlight with the pointer, repainting when it crosses. */
    void followPointer (bool inLaunchArea);
    /** Whether the pad shows the administrator the mark of a loaded clip without an asset id. */
    bool showsUnlistedMark (SamplePlayer& p, bool loaded) const;
    void rebuildEnvelope (SamplePlayer& p, int w, int h, juce::Path& into);
    const juce::DrawablePath* chooseIcon (SamplePlayer& p, bool loaded) const;

    /** What one paint draws, in the form it reaches the pixels: colours as ARGB words (the
        gradients hold them so), the envelope's points on juce's 1/256 px grid. Two equal frames
        paint the same pixels. */
    struct Frame
    {
        juce::Point<int> size, screenPosition;
        juce::ColourGradient body, border;
        /** The download ring's turn, 0 for none, and its colour. */
        float ring = 0.0f;
        juce::uint32 ringColour = 0;
        bool envelope = false;
        juce::ColourGradient envelopeFill, envelopeStroke;
        const juce::DrawablePath* icon = nullptr;
        juce::uint32 iconStroke = 0, iconFill = 0;
        bool unlistedMark = false;
        /** The palette colour the sheen is drawn in. */
        juce::uint32 shine = 0;

        bool operator== (const Frame&) const;
        bool operator!= (const Frame& other) const { return ! operator== (other); }
    };
    /** The frame of the player's present state into next, its envelope into nextEnvelope. */
    void makeFrame (SamplePlayer& p, juce::Colour state, float level, Frame& next);
    /** The area holding every pixel that drawing the envelope after instead of before changes. */
    juce::Rectangle<int> envelopeChange (const juce::Path& before, const juce::Path& after) const;
    /** Paints once from the player's present state: for changes that do not wait for the display. */
    void repaintNow();

    juce::WeakReference<MidiParam> launchParam;
    juce::WeakReference<SamplePlayer> player;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool pointerInLaunchArea = false;
    /** The body, its border and the shine change with the state, not with the frame: each is
        shaded from an image made when its gradient or the size changes. */
    GradientImage bodyShade, borderShade, shineShade;
    juce::Path body, border;
    juce::Point<int> shapedSize;
    float shapedScale = 0.0f;
    /** The envelope's stroke, made from envelopeStrokedFrom at envelopeStrokeScale. */
    juce::Path envelopeOutline, envelopeStrokedFrom;
    float envelopeStrokeScale = 0.0f;
    /** The state icon as last drawn. */
    juce::DrawablePath iconShape;
    /** The frame on the screen, drawn by every paint, with waveformPath; made anew by the next
        paint once stale. */
    Frame shown;
    bool shownStale = true;
    Frame next;
    juce::Path nextEnvelope;
    /** What the next repaintFrame repaints; empty for the whole pad. */
    juce::Rectangle<int> changedArea;
    /** What a paint of a still player draws from: state colour, focus, loaded, arming, a busy
        clip, play mode, drop hover, mouse hover, level, the administrator's mark, the player. */
    std::tuple<juce::uint32, bool, bool, bool, bool, int, bool, bool, float, bool, const void*> stillFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPad)
};
