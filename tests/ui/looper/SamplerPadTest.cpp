#include "LooperViewRig.h"
#include "PlayerControlsRig.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "online/DownloadPaths.h"
#include "ui/looper/PlayerDragAndDrop.h"
#include "../../online/StandInServer.h"

using namespace looper_view_testing;

namespace
{
/** A loop player that records what it was asked to load. */
struct RecordingPlayer : SamplePlayer
{
    void loadAudio (juce::File file) override
    {
        loads.add (file);
        SamplePlayer::loadAudio (file);
    }
    juce::Array<juce::File> loads;
};

/** A lone loop player with a pad of 40 x 40 on it. */
struct PadRig
{
    PadRig()
    {
        StyleSheet::installIfMissing();
        pad.setSize (40, 40);
    }
    /** Loads a short tone and waits until the clip holds it. */
    void loadTone (const juce::String& name = "tone.wav")
    {
        player->loadAudio (writeTone (dir.getFile().getChildFile (name)));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! player->isLoading() && player->getClipLength() > 0; }, 10000));
    }
    float launch() const { return player->param (SamplePlayer::launchParam).getValue(); }

    juce::TemporaryFile dir { juce::String(), juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pads") };
    std::unique_ptr<RecordingPlayer> player = std::make_unique<RecordingPlayer>();
    SamplerPad pad { player.get() };
};
}   // namespace

TEST (SamplerPad, LaunchFocusAndLoadMenuByWhereAndWhatIsPressed)
{
    struct Case
    {
        const char* name;
        bool loaded, armed;
        juce::Point<float> down, up;
        float launchWhileHeld;
        bool menuOpens;
    };
    const Case cases[] = {
        { "right of the launch area only focuses", true, false, { 22.0f, 10.0f }, { 22.0f, 10.0f }, 0.0f, false },
        { "below the launch area only focuses", true, false, { 10.0f, 22.0f }, { 10.0f, 22.0f }, 0.0f, false },
        { "on the edge only focuses", true, false, { 0.0f, 10.0f }, { 0.0f, 10.0f }, 0.0f, false },
        { "loaded launches", true, false, { 10.0f, 10.0f }, { 10.0f, 10.0f }, 1.0f, false },
        { "empty and unarmed opens the load menu", false, false, { 10.0f, 10.0f }, { 10.0f, 10.0f }, 0.0f, true },
        { "armed launches, released outside", false, true, { 10.0f, 10.0f }, { 300.0f, 300.0f }, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        PadRig r;
        if (c.loaded)
            r.loadTone();
        r.player->armToRec = c.armed;
        juce::SharedResourcePointer<MySharedData> shared;
        shared->focusedEffectsHost = nullptr;

        r.pad.mouseDown (control_testing::mouseEvent (r.pad, c.down, c.down));
        EXPECT_EQ (r.launch(), c.launchWhileHeld) << c.name;
        EXPECT_TRUE (r.player->isFocused()) << c.name;
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.menuOpens) << c.name;
        r.pad.mouseUp (control_testing::mouseEvent (r.pad, c.up, c.down, juce::ModifierKeys::leftButtonModifier, c.up != c.down));
        EXPECT_EQ (r.launch(), 0.0f) << c.name;
        runPostedMessages();
        r.player->clear();
    }
}

TEST (SamplerPad, RePointingMovesClicksToTheNewPlayerAndAGonePlayerDrawsNothing)
{
    PadRig r;
    auto other = std::make_unique<SamplePlayer>();
    other->armToRec = true;
    r.pad.setPlayer (other.get());
    r.pad.mouseDown (control_testing::mouseEvent (r.pad, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_EQ (other->param (SamplePlayer::launchParam).getValue(), 1.0f);
    EXPECT_EQ (r.launch(), 0.0f);
    r.pad.mouseUp (control_testing::mouseEvent (r.pad, { 10.0f, 10.0f }, { 10.0f, 10.0f }));

    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (r.pad)));
    other->clear();
    other = nullptr;
    EXPECT_EQ (r.pad.getPlayer(), nullptr);
    EXPECT_EQ (r.pad.getLaunchParam(), nullptr);
    EXPECT_TRUE (style_testing::isBlank (style_testing::snapshot (r.pad)));
    r.pad.mouseDown (control_testing::mouseEvent (r.pad, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    r.pad.filesDropped ({ "/tmp/none.wav" }, 1, 1);
}

// A still pad is drawn again only when something it draws changed. Arming and a busy clip
// choose different icons, so arming while the clip is busy needs a frame of its own.
TEST (SamplerPad, AStillPadAsksForAFrameForEachChangeItDraws)
{
    PadRig r;
    auto& clip = *r.player->clip;
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "the clip starts loading", [&] { clip.isLoading = true; } },
        { "armed while the clip loads", [&] { r.player->armToRec = true; } },
        { "the clip is done", [&] { clip.isLoading = false; } },
        { "disarmed", [&] { r.player->armToRec = false; } },
    };
    r.pad.frameChanged();
    ASSERT_FALSE (r.pad.frameChanged());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        EXPECT_TRUE (r.pad.frameChanged());
        EXPECT_FALSE (r.pad.frameChanged());
    }
    clip.isLoading = false;
}

// A pad keeps its state icon between paints: whatever it drew before, each state looks as it
// does on a pad that has never drawn.
TEST (SamplerPad, APadThatDrewOtherStatesDrawsEachAsANewPadDoes)
{
    PadRig r;
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "empty", [] {} },
        { "armed", [&] { r.player->armToRec = true; } },
        { "loaded and armed", [&] { r.loadTone(); } },
        { "loaded", [&] { r.player->armToRec = false; } },
        { "armed again", [&] { r.player->armToRec = true; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        r.pad.frameChanged();
        SamplerPad fresh (r.player.get());
        fresh.setSize (r.pad.getWidth(), r.pad.getHeight());
        EXPECT_TRUE (style_testing::samePixels (style_testing::snapshot (r.pad), style_testing::snapshot (fresh)));
    }
}

// The launch area lights under the pointer, which the pad follows from its mouse callbacks:
// entering the pad inside the area lights it at once.
TEST (SamplerPad, TheLaunchAreaLightsWhenThePointerEntersIt)
{
    PadRig r;
    const auto away = style_testing::snapshot (r.pad);
    r.pad.mouseEnter (control_testing::mouseEvent (r.pad, { 10.0f, 10.0f }, { 10.0f, 10.0f }, {}));
    EXPECT_FALSE (style_testing::samePixels (style_testing::snapshot (r.pad), away));
}

// A pad draws only what changed: after every frame, skipped or not, the screen shows what a pad
// made for the player's present state draws, and a frame in which only the envelope moved
// repaints less than the pad.
TEST (SamplerPad, EachFrameShowsWhatANewPadDrawsAndAMovingEnvelopeRepaintsLess)
{
    player_controls_testing::PlayerControls rig;
    rig.loadClip (player_controls_testing::bar);
    auto& player = rig.player();
    StyleSheet::installIfMissing();
    SamplerPad pad (&player);
    pad.setSize (40, 40);
    // Only a visible component takes repaints.
    pad.setVisible (true);
    auto& recorder = testing_helpers::RepaintRecorder::on (pad);
    juce::Image screen (juce::Image::ARGB, 40, 40, true);
    // The pad is see-through: what it repaints is cleared first, as its parent paints under it.
    const auto paintInto = [&] (const juce::RectangleList<int>& area) {
        for (const auto& r : area)
            screen.clear (r);
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        pad.paintEntireComponent (g, true);
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int frames;
    };
    const Step steps[] = {
        { "still", [] {}, 2 },
        { "playing", [&] { rig.playFrom (0); }, 40 },
        { "focused", [&] { player.focus(); }, 3 },
        { "stopped", [&] { player.stop(); }, 3 },
    };
    paintInto (pad.getLocalBounds());
    int partial = 0;
    for (const auto& step : steps)
    {
        step.change();
        for (int i = 0; i < step.frames; ++i)
        {
            rig.h.processBlocks (1);
            recorder.marked.clear();
            if (pad.frameChanged())
            {
                pad.repaintFrame();
                paintInto (recorder.marked);
                partial += recorder.marked.getBounds() != pad.getLocalBounds() ? 1 : 0;
            }
            SamplerPad fresh (&player);
            fresh.setSize (40, 40);
            EXPECT_TRUE (style_testing::samePixels (screen, style_testing::paintedOnClear (fresh)))
                << step.what << ", frame " << i << ", repainted " << recorder.marked.getBounds().toString();
        }
    }
    EXPECT_GT (partial, 0);
    pad.setCachedComponentImage (nullptr);
}

// A pad the editor's edge cuts off works out no frames; back inside, it draws the present state.
TEST (SamplerPad, APadCutOffByItsParentSkipsFramesAndShowsThePresentStateWhenBack)
{
    PadRig r;
    r.loadTone();
    juce::Component parent;
    parent.setSize (100, 100);
    parent.addAndMakeVisible (r.pad);
    r.pad.setTopLeftPosition (120, 0);
    r.pad.frameChanged();
    r.player->focus();
    EXPECT_FALSE (r.pad.frameChanged());

    r.pad.setTopLeftPosition (70, 0);
    EXPECT_TRUE (r.pad.frameChanged());
    SamplerPad fresh (r.player.get());
    fresh.setBounds (r.pad.getBounds());
    parent.addAndMakeVisible (fresh);
    EXPECT_TRUE (style_testing::samePixels (style_testing::paintedOnClear (r.pad), style_testing::paintedOnClear (fresh)));
}

TEST (SamplerPad, TheEnvelopeSpansAQuarterBar)
{
    juce::AudioPlayHead::PositionInfo info;
    EXPECT_EQ (SamplerPad::envelopeWindow (info, 48000.0), 11025.0f);
    info.setBpm (120.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    EXPECT_EQ (SamplerPad::envelopeWindow (info, 48000.0), 24000.0f);
    EXPECT_EQ (SamplerPad::envelopeWindow (info, 44100.0), 22050.0f);
    EXPECT_EQ (SamplerPad::envelopeWindow (info, 0.0), 11025.0f);
}

TEST (SamplerPad, DroppedFilesAddressesAndPlugins)
{
    testing_helpers::StandInServer server;
    PadRig r;

    // Two files are refused and light nothing up.
    const auto tone = writeTone (r.dir.getFile().getChildFile ("any.dat"));
    EXPECT_FALSE (r.pad.isInterestedInFileDrag ({ tone.getFullPathName(), tone.getFullPathName() }));
    EXPECT_FALSE (r.pad.dragHover);
    r.pad.filesDropped ({ tone.getFullPathName(), tone.getFullPathName() }, 1, 1);
    EXPECT_TRUE (r.player->loads.isEmpty());

    // One file of any extension goes to the player, which reads what it can.
    EXPECT_TRUE (r.pad.isInterestedInFileDrag ({ tone.getFullPathName() }));
    EXPECT_TRUE (r.pad.dragHover);
    r.pad.filesDropped ({ tone.getFullPathName() }, 1, 1);
    EXPECT_FALSE (r.pad.dragHover);
    EXPECT_EQ (r.player->loads, juce::Array<juce::File> ({ tone }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! r.player->isLoading(); }, 10000));

    // A preview whose full-quality sibling is here loads the sibling, asking nobody.
    const auto preview = server.address ("media/1/Beat_p.mp3");
    const auto previewFile = getLocalFileForDownload (juce::URL (preview));
    ASSERT_NE (previewFile, juce::File());
    const auto sibling = writeTone (previewFile.getSiblingFile ("Beat.wav"));
    juce::DragAndDropTarget::SourceDetails details (preview, nullptr, {});
    r.pad.itemDropped (details);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! r.player->isLoading() && r.player->clip->getFile() == sibling; }, 10000));

    // An address that would lead out of the downloads folder does nothing.
    EXPECT_EQ (PlayerDragAndDrop::dropDescription (*r.player, server.address ("media/../../../x.wav"), *juce::SharedResourcePointer<MySharedData>()),
               PlayerDragAndDrop::Outcome::ignored);
    runPostedMessages();
    // The shared state's start-up may ask the service for its pack list meanwhile.
    for (const auto& request : server.allRequests())
        EXPECT_FALSE (request.path.contains ("x.wav")) << request.path;

    // A known plug-in fills the first slot that hosts nothing.
    juce::SharedResourcePointer<MySharedData> shared;
    juce::String identifier;
    for (const auto& d : shared->knownPluginList.getTypes())
        if (d.category == "Native" && d.uniqueId == 43)   // the gain effect
            identifier = d.createIdentifierString();
    ASSERT_TRUE (identifier.isNotEmpty());
    auto* chain = r.player->getEffectsHost();
    ASSERT_NE (chain, nullptr);
    while (chain->getNumSlots() < 2)
        chain->addEffect();
    r.pad.itemDropped (juce::DragAndDropTarget::SourceDetails (identifier, nullptr, {}));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return chain->getPlugin (0) != nullptr; }, 5000));
    EXPECT_EQ (chain->getPlugin (1), nullptr);

    // Anything else is ignored.
    EXPECT_EQ (PlayerDragAndDrop::dropDescription (*r.player, "no such plug-in", *shared), PlayerDragAndDrop::Outcome::ignored);
    EXPECT_EQ (PlayerDragAndDrop::dropDescription (*r.player, identifier, *shared), PlayerDragAndDrop::Outcome::effectLoaded);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return chain->getPlugin (1) != nullptr; }, 5000));
}

TEST (SamplerPad, ADragOutNeedsDistanceAndAClipFile)
{
    PadRig r;
    // Off screen the pointer is never over the pad: only the distance decides here.
    struct Case
    {
        float dx;
        bool dragsOut;
    };
    for (const auto& c : { Case { 50.0f, false }, Case { 100.4f, false }, Case { 100.6f, true }, Case { 180.0f, true } })
    {
        const auto e = control_testing::mouseEvent (r.pad, { 10.0f + c.dx, 10.0f }, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, true);
        EXPECT_EQ (PlayerDragAndDrop::isDragOut (e, r.pad), c.dragsOut) << c.dx;
    }

    EXPECT_EQ (PlayerDragAndDrop::fileToDragOut (*r.player), juce::File());
    EXPECT_FALSE (PlayerDragAndDrop::startDragOut (*r.player));
    r.loadTone();
    EXPECT_EQ (PlayerDragAndDrop::fileToDragOut (*r.player), r.player->clip->getFile());
}

TEST (SamplerPad, TheContextMenuOffersLoadMidiLearnAndForAdministratorsTheScan)
{
    PadRig r;
    juce::SharedResourcePointer<MySharedData> shared;
    const auto saved = shared->userData.createCopy();

    const auto topTexts = [&] {
        juce::StringArray texts;
        const auto menu = r.pad.buildContextMenu();
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            if (! it.getItem().isSeparator)
                texts.add (it.getItem().text);
        return texts;
    };
    shared->userData.setProperty ("email", "someone@example.com", nullptr);
    EXPECT_EQ (topTexts(), juce::StringArray ({ "Load", "Midi Learn" }));
    shared->userData.setProperty ("email", "dev@tarnwick.com", nullptr);
    const auto admin = topTexts();
    EXPECT_TRUE (admin.contains ("Scan Desktop Folder"));
    EXPECT_TRUE (admin.contains ("Launch"));
    EXPECT_TRUE (admin.contains ("min: 0"));
    shared->userData.copyPropertiesFrom (saved, nullptr);

    // 221 arms learning on "Launch"; 0 and the information lines do nothing.
    auto& launch = r.player->param (SamplePlayer::launchParam);
    SamplerPad::menuCallback (0, &r.pad);
    SamplerPad::menuCallback (1111, &r.pad);
    EXPECT_FALSE (launch.armed.load());
    SamplerPad::menuCallback (221, &r.pad);
    EXPECT_TRUE (launch.armed.load());
    SamplerPad::menuCallback (221, nullptr);
}
