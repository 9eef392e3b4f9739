#include "ProductHarness.h"
#include "ui/style/MessageWindows.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A headless host, or a render server, has no display at all: the editors must still build
// and go. The test process itself runs on a virtual display, so the editors are built in a
// child process of this same test binary started without one.

namespace
{
constexpr const char* childMarker = "VARNOCK_HEADLESS_EDITOR_CHILD";
constexpr const char* childTest = "HeadlessEditors.BuildAndGoInAProcessWithoutDisplay";
constexpr const char* childSucceeded = "every editor built and went with no display";

/** Every internal effect the factory makes, found by asking it for each type code. */
std::vector<int> effectTypes()
{
    std::vector<int> types;
    for (int type = 0; type < 64; ++type)
        if (std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (type)); made != nullptr)
            types.push_back (type);
    return types;
}

/** Builds the processor's editor, lets its timers and first paints run, then deletes it. */
void buildAndDropEditor (InternalPlugin& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr) << processor.getName();
    // The frame's timers (the notification screen's among them) tick a few times.
    testing_helpers::runMessageLoopFor (300);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

struct ChildRun
{
    int status = -1;
    juce::String output;
};

/** Runs one test of this binary in a child process whose environment has no display. */
ChildRun runWithoutDisplay (const juce::String& testName)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto log = juce::File::createTempFile (".log");

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! entry.startsWith ("DISPLAY=") && ! entry.startsWith ("WAYLAND_DISPLAY=") && ! entry.startsWith (juce::String (childMarker) + "="))
            env.emplace_back (*e);
    }
    env.push_back (juce::String (childMarker).toStdString() + "=1");

    // Without DISPLAY, X clients try display :0. Where a desktop runs there, the child names a
    // display number no server listens on instead, so that it has no display either way.
    const juce::File sockets ("/tmp/.X11-unix");
    if (sockets.getChildFile ("X0").exists())
    {
        int unused = 9000;
        while (sockets.getChildFile ("X" + juce::String (unused)).exists())
            ++unused;
        env.push_back ("DISPLAY=:" + std::to_string (unused));
    }

    const std::vector<std::string> args { self.toStdString(), "--gtest_filter=" + testName.toStdString() };
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn (&pid, self.toRawUTF8(), &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid (pid, &run.status, 0);
    posix_spawn_file_actions_destroy (&actions);

    run.output = log.loadFileAsString();
    log.deleteFile();
    return run;
}
}   // namespace

TEST (HeadlessEditors, BuildAndGoInAProcessWithoutDisplay)
{
    if (std::getenv (childMarker) == nullptr)
        GTEST_SKIP() << "runs as the child of HeadlessEditors.ProductAndEveryEffectSurviveWithoutDisplay";

    // The no-monitor path is the one under test: the child really has no display.
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().displays.size(), 0);

    {
        testing_helpers::ProductHarness product;
        buildAndDropEditor (product.get());
        // A notice, such as a load reports, has no screen to appear on either.
        EXPECT_TRUE (MessageWindows::show (juce::String ("no display here")));
        testing_helpers::runMessageLoopFor (300);
    }

    for (int type : effectTypes())
    {
        SCOPED_TRACE (type);
        std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
        effect->prepareToPlay (48000.0, 256);
        buildAndDropEditor (*effect);
        effect->releaseResources();
    }

    std::cout << childSucceeded << std::endl;
}

TEST (HeadlessEditors, ProductAndEveryEffectSurviveWithoutDisplay)
{
    if (std::getenv (childMarker) != nullptr)
        GTEST_SKIP() << "the child runs only the editors";

    ASSERT_GT (effectTypes().size(), 20u);

    const auto run = runWithoutDisplay (childTest);
    ASSERT_TRUE (WIFEXITED (run.status)) << "the child died (status " << run.status << "):\n" << run.output;
    EXPECT_EQ (WEXITSTATUS (run.status), 0) << run.output;
    EXPECT_TRUE (run.output.contains (childSucceeded)) << run.output;
}
