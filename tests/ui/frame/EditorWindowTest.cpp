/*
 * Opens AP_Editor windows around plain native components of chosen sizes and checks their size,
 * header scaling, stored settings, colour seed, mouse handling and vignette. The fixture clears
 * the settings and leaves the effect enabled with Live off, so a test that needs a stored value
 * writes it before it builds the editor. The editor goes at the end of its scope, and closing it
 * writes back to those same settings. Presses are given straight to the window's handlers in one
 * test and sent through its peer in another.
 */
#include "FrameTestHelpers.h"
#include "ui/frame/CPU_Monitor.h"

using namespace frame_testing;
using control_testing::mouseEvent;

namespace editor_window_test
{
class EditorWindow : public FrameTest
{
};

TEST_F (EditorWindow, StoredWidthScalesTheHeaderAndTheHeightFollows)
{
    settings().setProperty ("width", 900, nullptr);
    AP_Editor editor (nativeEditor (592, 371), &plugin);
    // 900 x 600 by the aspect of the 600 x 400 header, then the scaled header's height + 4.
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 604);
    // The native 592 x 371 gains 8 in width and 25 + 4 in height, which makes the 600 x 400
    // header. The scale is 888 / 592 = 1.5, so the header becomes 600 high and the window 604.
    EXPECT_FLOAT_EQ (editor.header.getTransform().mat00, 888.0f / 592.0f);
    EXPECT_FALSE (editor.header.miniView);
}

TEST_F (EditorWindow, ANarrowerWindowSnapsBackUnlessTheEditorHasAMiniView)
{
    for (bool mini : { false, true })
    {
        AP_Editor editor (nativeEditor (592, 371, mini), &plugin);
        // 300 x 200 is smaller than the 600 x 400 header. With the miniview property the size
        // stands and the content fills the window from 0, 0; without it the window returns to full
        // size.
        editor.setSize (300, 200);
        if (mini)
        {
            EXPECT_EQ (editor.getBounds().getWidth(), 300);
            EXPECT_EQ (editor.getHeight(), 200);
            EXPECT_TRUE (editor.header.miniView);
            EXPECT_EQ (editor.header.content->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
        }
        else
        {
            EXPECT_EQ (editor.getWidth(), 600);
            EXPECT_EQ (editor.getHeight(), 400);
        }
    }
}

TEST_F (EditorWindow, VignetteRimAlphaFollowsTheWidth)
{
    // The cases fit a straight ramp from 0 at width 500 to 128 at 800, cut to a whole number: 700
    // gives 200 * 128 / 300 = 85.3, so 85, and 799 gives 127. Widths outside the ramp keep its end
    // values.
    const std::pair<int, int> cases[] = { { 400, 0 }, { 500, 0 }, { 650, 64 }, { 700, 85 }, { 799, 127 }, { 800, 128 }, { 1600, 128 } };
    for (auto [width, alpha] : cases)
        EXPECT_EQ ((int) AP_Editor::vignetteAlpha (width), alpha) << width;
}

TEST_F (EditorWindow, ClosingWritesTheFiveKeys)
{
    {
        AP_Editor editor (nativeEditor (300, 200), &plugin);
    }
    auto tree = settings();
    for (auto* key : { "UISeedColor", "contrast", "sat", "width", "height" })
        EXPECT_TRUE (tree.hasProperty (key)) << key;
    const auto seed = tree["UISeedColor"].toString();
    EXPECT_EQ (seed.length(), 8);
    EXPECT_TRUE (seed.containsOnly ("0123456789abcdef")) << seed;
    // The size written is the header's own, not the native editor's: 300 + 8 = 308 and 25 + 200 +
    // 4 = 229.
    EXPECT_EQ ((int) tree["width"], 308);
    EXPECT_EQ ((int) tree["height"], 229);
}

TEST_F (EditorWindow, SeedTextsParseTheirHexDigitsInEitherCase)
{
    // Characters that are not hex digits are skipped, and only the last eight digits count: the
    // nine digits of 1ff112233 lose the leading 1.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "ff112233", 0xff112233u },
        { "#FF112233", 0xff112233u },
        { "FF11 22 33", 0xff112233u },
        { "", 0u },
        { "1ff112233", 0xff112233u },
    };
    for (auto [text, value] : cases)
        EXPECT_EQ (AP_Editor::parseSeed (text), value) << text;
    EXPECT_EQ (AP_Editor::seedText (juce::Colour (0xff012345u)), "ff012345");
}

TEST_F (EditorWindow, OnlyTheProductsWindowRestoresTheStoredSeed)
{
    auto& style = StyleSheet::installIfMissing();
    auto seedAfterOpening = [&] (const char* stored, bool product) {
        // Starting again from dark green keeps the calls independent. Without it the last call
        // would still find the seed the call before it had restored, and the comparison for the
        // plain effect would fail.
        style.buildColors (juce::Colours::darkgreen);
        settings().setProperty ("UISeedColor", stored, nullptr);
        plugin.isProductProcessor = product;
        AP_Editor editor (nativeEditor (300, 200), &plugin);
        // The return value is read while the editor is still open; the editor itself closes after
        // this, with the flag already false.
        plugin.isProductProcessor = false;
        return style.findColour (StyleSheet::seedColourId);
    };
    const auto upper = seedAfterOpening ("#FF112233", true);
    const auto lower = seedAfterOpening ("ff112233", true);
    EXPECT_EQ (upper, lower);
    EXPECT_NE (upper, seedAfterOpening ("ff112233", false));
}

TEST_F (EditorWindow, WithLiveOnAPressAnywhereHoldsTheEffectEnabled)
{
    AP_Editor editor (nativeEditor (300, 200), &plugin);
    auto& button = editor.header.menuButton;

    for (bool live : { false, true })
    {
        // Enabled is set to the opposite of what Live should produce before the press and again
        // before the release, so a handler that did nothing would show. With Live off both values
        // must stay as they were set.
        setEffective (plugin.liveParam, live ? 1.0f : 0.0f);
        setEffective (plugin.enabledParam, 0.0f);
        editor.mouseDown (mouseEvent (button, { 3, 3 }, { 3, 3 }));
        EXPECT_EQ (plugin.enabledParam.getValue(), live ? 1.0f : 0.0f) << live;
        setEffective (plugin.enabledParam, 1.0f);
        editor.mouseUp (mouseEvent (button, { 3, 3 }, { 3, 3 }));
        EXPECT_EQ (plugin.enabledParam.getValue(), live ? 0.0f : 1.0f) << live;
    }
}

TEST_F (EditorWindow, AZeroSizeNativeEditorGivesAUsableWindow)
{
    AP_Editor editor (nativeEditor (0, 0), &plugin);
    editor.setSize (500, 300);
    EXPECT_GT (editor.getWidth(), 0);
    EXPECT_GT (editor.getHeight(), 0);
    // The header's scale is a ratio to the native width, as in 888 / 592, and that width is 0
    // here, so an infinite or NaN factor has to be ruled out.
    EXPECT_TRUE (std::isfinite (editor.header.getTransform().mat00));
}

TEST_F (EditorWindow, ARealPressOnAHeaderButtonReachesTheWindow)
{
    AP_Editor editor (nativeEditor (300, 200), &plugin);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    setEffective (plugin.liveParam, 1.0f);
    setEffective (plugin.enabledParam, 0.0f);
    // The peer expects window coordinates, so the point inside the button is converted through the
    // header's position and scale.
    const auto where = editor.getLocalPoint (&editor.header.favoritesButton, juce::Point<int> (5, 5)).toFloat();
    auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    send (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (plugin.enabledParam.getValue(), 1.0f);
    send ({});
    EXPECT_EQ (plugin.enabledParam.getValue(), 0.0f);
    EXPECT_TRUE (editor.header.favoritesButton.getToggleState()) << "the button still got its click";
    setEffective (plugin.liveParam, 0.0f);
}

// Over any picture the children leave, the vignette the window keeps in an image must blend to
// the very pixels the gradient itself would, and follow a new size and a new palette.
TEST_F (EditorWindow, TheKeptVignetteBlendsToTheGradientsOwnPixels)
{
    AP_Editor editor (nativeEditor (592, 371), &plugin);
    const auto over = [&editor] (bool kept) {
        juce::Image picture (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        // The fixed seed gives both pictures the same noise, so a difference can come only from
        // the vignette. Every third column is half transparent, which tests blending over
        // translucent pixels as well as opaque ones.
        juce::Random noise (7);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) noise.nextInt()).withAlpha ((juce::uint8) (x % 3 == 0 ? 0x80 : 0xff)));
        juce::Graphics g (picture);
        if (kept)
            editor.paintOverChildren (g);
        else
        {
            g.setGradientFill (editor.vignette());
            g.fillAll();
        }
        return picture;
    };
    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b) {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0 ? 1 : 0;
        return n;
    };

    // The steps build on one another in the same editor, so their order matters: the image has to
    // exist before a new size or colour can make it out of date.
    const std::function<void()> steps[] = {
        [] {},
        [] {},   // drawn again from the kept image
        [&editor] { editor.setSize (900, 604); },
        [&editor] { editor.setColour (10000, juce::Colours::darkgreen); },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        steps[i]();
        EXPECT_EQ (differingPixels (over (true), over (false)), 0) << "step " << i;
    }
}
}   // namespace editor_window_test
