#include "TestHelpers.h"
#include "LooperViewRig.h"
#include "ui/style/SyncRepaintComponent.h"
#include "../../AllocationCounter.h"
#include <atomic>

using namespace looper_view_testing;

namespace
{
/** Paints the editor into an image 40 times a second, as the display would: each frame first
    hands every display-driven view its refresh, in which it reads what it draws. */
struct FramePainter : juce::Timer
{
    explicit FramePainter (juce::Component& c) : editor (c) { startTimerHz (40); }
    ~FramePainter() override { stopTimer(); }
    static void refresh (juce::Component& c, double now)
    {
        if (auto* view = dynamic_cast<SyncRepaintComponent*> (&c))
            view->onDisplayRefresh (now);
        for (auto* child : c.getChildren())
            refresh (*child, now);
    }
    void timerCallback() override
    {
        refresh (editor, juce::Time::getMillisecondCounterHiRes() / 1000.0);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        ++frames;
    }
    juce::Component& editor;
    juce::Image image { juce::Image::ARGB, 750, 550, true };
    std::atomic<int> frames { 0 };
};
}   // namespace

// Eight loops of ten seconds play while the editor paints every frame: the audio thread
// neither allocates nor waits, and painting reads the level caches without rebuilding them.
TEST (LooperEditorRealTime, PaintingEightPlayingLoopsLeavesTheAudioThreadAlone)
{
    // Paced by wall-clock frames: a sanitized build runs too slowly for the pace to mean anything.
    if (testing_helpers::slowdown > 1)
        GTEST_SKIP();
    EditorRig r;
    for (int i = 1; i < 8; ++i)
        r.rig.press (VarnockProcessor::addNewLoopParam);
    r.settle();
    ASSERT_EQ (r.looper().players.size(), 8);
    ASSERT_EQ (r.editor->getNumPads(), 8);

    juce::TemporaryFile file (".wav");
    writeTone (file.getFile(), 10.0);
    for (int i = 0; i < 8; ++i)
        r.player (i).loadAudio (file.getFile());
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        for (int i = 0; i < 8; ++i)
            if (r.player (i).isLoading() || r.player (i).getClipLength() < 400000)
                return false;
        return true;
    },
                                      20000));
    for (int i = 0; i < 8; ++i)
        r.player (i).play (0);

    FramePainter painter (*r.editor);
    r.rig.h.onAudioThread ([&] { r.rig.h.processBlocks (40); });
    runMessageLoopUntil ([&] { return painter.frames >= 3; }, 2000);

    std::vector<float> resolutions;
    std::vector<const float*> caches;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (r.player (i).isPlaying()) << i;
        resolutions.push_back (r.player (i).clip->cacheResolution);
        caches.push_back (r.player (i).clip->cachedLevelsLeft.getRawDataPointer());
    }

    // At least 400 blocks, and on until a dozen frames were painted alongside them: a loaded
    // machine paints less often, never differently.
    const int framesBefore = painter.frames;
    const auto painted = [&] { return painter.frames - framesBefore; };
    std::size_t allocations = 0, locks = 0;
    r.rig.h.onAudioThread ([&] {
        for (int block = 0; block < 400 || (painted() < 12 && block < 20000); ++block)
        {
            ScopedAllocationCounter counter;
            r.rig.h.processBlock();
            allocations += counter.getAllocations() + counter.getFrees();
            locks += counter.getBlockingLocks();
            std::this_thread::sleep_for (std::chrono::microseconds (1500));
        }
    });
    EXPECT_GE (painted(), 12);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    // The counted blocks fed the meters the painting read: a meter left unread would have
    // dropped its window and read silence now. A pad the editor's edge cuts off reads nothing.
    const auto shows = [] (juce::Component& c) {
        auto area = c.getLocalBounds();
        for (auto* child = &c; auto* parent = child->getParentComponent(); child = parent)
            if ((area = parent->getLocalArea (child, area).getIntersection (parent->getLocalBounds())).isEmpty())
                return false;
        return true;
    };
    int read = 0;
    for (int i = 0; i < 8; ++i)
        if (shows (*r.editor->getPad (i)))
        {
            ++read;
            EXPECT_GT (r.player (i).outNode.getOutputLevel (-1), 0.01f) << i;
        }
    EXPECT_GE (read, 4);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (r.player (i).clip->cacheResolution, resolutions[(size_t) i]) << i;
        EXPECT_EQ (r.player (i).clip->cachedLevelsLeft.getRawDataPointer(), caches[(size_t) i]) << i;
    }
}
