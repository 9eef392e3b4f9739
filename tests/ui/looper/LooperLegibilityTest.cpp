#include "PlayerControlsRig.h"
#include "framework/GainProcessor.h"
#include "platform/StandaloneNotice.h"
#include "ui/frame/AP_Editor.h"
#include "ui/frame/AP_Layout.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/looper/AudioNodeUI.h"
#include "ui/looper/SamplePlayerUI.h"
#include "ui/looper/Varnock_Editor.h"
#include "ui/style/StyleSheet.h"

#include <algorithm>
#include <cmath>

using namespace player_controls_testing;

namespace
{
/** Where the screenshots go: the folder VARNOCK_TEST_OUTPUT names when set, else the working
    folder (ctest's: the build's tests folder). */
juce::File outputFolder()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("VARNOCK_TEST_OUTPUT", {});
    auto folder = given.isNotEmpty() ? juce::File (given) : juce::File::getCurrentWorkingDirectory();
    folder.createDirectory();
    return folder;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Relative luminance of an opaque pixel (sRGB). */
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast ratio of a text or icon against its own background, measured on the pixels of
    its area: the background is the area's median luminance, the ink the luminance farthest from
    it once the farthest 1 % (stray edge pixels) are set aside. */
double contrastIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<double> values;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            values.push_back (luminance (image.getPixelAt (x, y)));
    if (values.empty())
        return 0.0;
    auto sorted = values;
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    const double background = sorted[sorted.size() / 2];

    std::vector<std::pair<double, double>> byDistance;
    for (double v : values)
        byDistance.push_back ({ std::abs (v - background), v });
    std::sort (byDistance.begin(), byDistance.end());
    const double ink = byDistance[(size_t) ((double) (byDistance.size() - 1) * 0.99)].second;
    return (std::max (ink, background) + 0.05) / (std::min (ink, background) + 0.05);
}

template <typename T>
void collect (juce::Component& root, std::vector<T*>& found)
{
    if (auto* match = dynamic_cast<T*> (&root))
        found.push_back (match);
    for (auto* child : root.getChildren())
        collect (*child, found);
}

/** Visible, and so are its parents up to the root: it shows once the root is painted. */
bool visibleWithin (juce::Component& c, juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

template <typename T>
T* findFirst (juce::Component& root, const std::function<bool (T&)>& accept = [] (T&) { return true; })
{
    std::vector<T*> all;
    collect (root, all);
    for (auto* c : all)
        if (visibleWithin (*c, root) && accept (*c))
            return c;
    return nullptr;
}

/** juce's standalone window in small: the input-muted notice (a light gold strip with black text
    and a "Settings..." button) above the editor. */
struct StandaloneLike : juce::Component
{
    struct Notice : juce::Component
    {
        Notice()
        {
            label.setColour (juce::Label::textColourId, juce::Colours::black);
            addAndMakeVisible (label);
            addAndMakeVisible (settings);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgoldenrodyellow); }
        void resized() override
        {
            auto r = getLocalBounds().reduced (5);
            settings.setBounds (r.removeFromRight (70));
            label.setBounds (r);
        }
        juce::Label label { "notification", "Audio input is muted to avoid feedback loop" };
        juce::TextButton settings { "Settings..." };
    };

    explicit StandaloneLike (juce::Component& editor)
    {
        setOpaque (true);
        addAndMakeVisible (notice);
        addAndMakeVisible (editor);
        notice.setBounds (0, 0, editor.getWidth(), 30);
        editor.setTopLeftPosition (0, 30);
        setSize (editor.getWidth(), editor.getBottom());
        // The panels' shine follows where a view sits on its monitor: centred, as a host opens the
        // window, the render is the same on a display of any size.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setCentrePosition (display->userArea.getCentre());
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    Notice notice;
};

struct Element
{
    juce::String what;
    juce::Component* component;
    juce::Rectangle<int> area;   // in the component
};
}   // namespace

// The looper's product window with a player in focus, its details row open and a chain row (a
// gain effect in the player's chain), under juce's input-muted notice: in the product's dark
// palette, with a white seed and with a black seed, the selector's "mode", the empty waveform's
// "drop audio here", the launch button's play triangle, the header's Live and menu icons, "Tap"
// idle and armed, the mixing tile's "Pan", the notice's "Settings..." and the "Control" tile's
// buttons stand out from their own backgrounds by at least 3 : 1, measured on the rendered
// pixels. The three renders are written as looper-dark.png, looper-white.png and
// looper-black.png; the armed Tap's as looper-armed-dark.png and so on.
TEST (LooperLegibility, EveryListedTextAndIconReadsInDarkAndLightPalettes)
{
    PlayerControls rig;
    auto& player = rig.player();
    player.armToRec = false;   // the idle launch button shows its play triangle
    ASSERT_NE (rig.h.loadEffect (GainProcessor::gainType, 0, rig.chain()), nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> frame (rig.looper.createEditor());
    auto* editor = dynamic_cast<AP_Editor*> (frame.get());
    ASSERT_NE (editor, nullptr);
    StandaloneLike window (*editor);
    player.focus();
    auto* looperEditor = dynamic_cast<Varnock_Editor*> (editor->header.content.get());
    ASSERT_NE (looperEditor, nullptr);
    auto& detailsRow = looperEditor->getDetailsRow();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return detailsRow.getRow().getShownHost() == &rig.chain(); }, 2000));

    auto& style = StyleSheet::installIfMissing();
    auto& header = editor->header;
    auto* strip = findFirst<SamplePlayerUI> (detailsRow);
    auto* container = findFirst<ControlsContainer> (detailsRow);
    auto* mixing = findFirst<AudioNodeUI> (detailsRow);
    ASSERT_NE (strip, nullptr);
    ASSERT_NE (container, nullptr);
    ASSERT_NE (mixing, nullptr);
    auto& panLabel = mixing->pan->label;

    const auto inset = [] (juce::Component& c) {
        const int m = juce::jmin (c.getWidth() / 5, c.getHeight() / 5);
        return c.getLocalBounds().reduced (m);
    };
    auto& wave = strip->waveform;
    auto& tap = header.metronome.tapButton;
    const Element armedTap { "armed Tap", &tap, tap.getLocalBounds().reduced (4) };
    std::vector<Element> elements = {
        { "mode", &strip->modeToggle, { 0, 0, strip->modeToggle.getWidth(), 20 } },
        { "drop audio here", &wave, { 0, wave.getHeight() / 2 + 2, wave.getWidth(), wave.getHeight() / 2 - 4 } },
        { "play triangle", &strip->launchButton, inset (strip->launchButton) },
        { "Live icon", header.liveButton.get(), inset (*header.liveButton) },
        // The bars fill much of their small box: the whole button shows the header around them.
        { "menu icon", &header.menuButton, header.menuButton.getLocalBounds() },
        { "Tap", &tap, tap.getLocalBounds().reduced (4) },
        { "Pan", &panLabel, panLabel.getLocalBounds() },
        // The mixing tile's title, drawn in capitals on its header.
        { "PLUGIN", mixing, { 0, 0, mixing->getWidth(), juce::jmin (mixing->getHeight(), 15) } },
        { "Settings...", &window.notice.settings, window.notice.settings.getLocalBounds().reduced (4) },
    };
    for (auto* button : container->getControlButtons())
        elements.push_back ({ "Control tile: " + button->getButtonText(), button, button->getLocalBounds().reduced (4) });

    const auto snapshot = [&] { return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f); };
    const auto render = [&] {
        window.sendLookAndFeelChange();
        testing_helpers::runMessageLoopFor (150);
        // The knob's caption shows its value for a while after a hover or change, then its name.
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return panLabel.getText() == "Pan"; }, 2000));
        return snapshot();
    };
    // Views ease into a new palette on their timers, which a loaded machine runs late: the palette
    // renders wait until two snapshots in a row agree.
    const auto settledRender = [&] {
        auto last = render();
        for (int i = 0; i < 20 * testing_helpers::slowdown; ++i)
        {
            testing_helpers::runMessageLoopFor (100);
            auto next = snapshot();
            if (sameImage (last, next))
                break;
            last = next;
        }
        return last;
    };
    const auto check = [&] (const juce::Image& image, const Element& e, const juce::String& palette) {
        ASSERT_TRUE (visibleWithin (*e.component, window)) << e.what;
        const auto area = window.getLocalArea (e.component, e.area);
        const double ratio = contrastIn (image, area);
        EXPECT_GE (ratio, 3.0) << e.what << " in the " << palette << " palette, at " << area.toString();
    };

    const std::pair<juce::Colour, const char*> palettes[] = { { VarnockProcessor::productSeed(), "dark" },
                                                              { juce::Colours::white, "white" },
                                                              { juce::Colours::black, "black" } };
    for (auto [seed, name] : palettes)
    {
        style.buildColors (seed);
        const auto image = settledRender();
        writePng (image, outputFolder().getChildFile (juce::String ("looper-") + name + ".png"));
        for (const auto& e : elements)
            check (image, e, name);

        // The first tap arms: gold with black text until the second tap or the time-out.
        header.metronome.tapAt (juce::Time::getMillisecondCounterHiRes());
        const auto armed = render();
        EXPECT_NE (header.metronome.tapStartTime, 0.0) << "the tap timed out before the render";
        writePng (armed, outputFolder().getChildFile (juce::String ("looper-armed-") + name + ".png"));
        check (armed, armedTap, name);
        header.metronome.dropStaleTap (juce::Time::getMillisecondCounterHiRes() + 5000.0);
    }
    // The palette is the process's: leave it as the product window made it.
    style.buildColors (VarnockProcessor::productSeed());
}
