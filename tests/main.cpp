#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "online/API_Adaptor.h"

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif
#include <csignal>

// JUCE's message manager and timers exist for the whole test process, as they
// do inside a host.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
#if JUCE_LINUX
        // juce installs this only for applications. A window on a bare virtual display asks for
        // atoms that no window manager has made yet; the failed request is harmless, but Xlib's
        // own handler would end the whole test process over it.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif
        // The stand-in web server writes with juce's sockets, which do not ask the system to
        // spare the process when a client has already hung up (a search cancelled mid-answer):
        // the write must fail, as it does in a real server, not end the test process.
        std::signal (SIGPIPE, SIG_IGN);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // juce's desktop asks for the theme as it starts, through a gsettings child process
        // where the display names none. It starts here, while the process has no other thread:
        // a fork while another thread holds the sanitizers' allocator leaves a child that hangs
        // for ever between fork and exec.
        juce::Desktop::getInstance();
        // No test reaches the real service: requests go to a closed local port, and the
        // tests that talk to a stand-in server point the client at it themselves.
        API_Adaptor::setRootAddress ("http://127.0.0.1:9/");
    }
    void TearDown() override
    {
        // A host's message loop runs on after a plug-in's last call. Here the last test can end
        // with a short retry still waiting on juce's timer (a loop player looks again 5 ms after
        // a clip read whose thread had not quite ended); run it, as a host would, rather than
        // shut juce down under it and leak it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // A drag that ends off target animates its image back on a window of its own. If that
        // animation outlives the last test, juce deletes its window after closing the display,
        // and the process crashes on the way out.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        juce.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
