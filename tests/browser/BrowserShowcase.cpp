#include "BrowserTestHelpers.h"
#include "../ShowcaseWindow.h"
#include "engine/SamplePlayer.h"
#include "ui/frame/Screen.h"

// Opens a loop player's browser the way its load menu's "Browse Online" does, with local packs
// and rows, and holds it on the display for a screenshot taken from outside.
TEST (BrowserShowcase, DISABLED_HoldsALoopPlayersBrowserOnTheDisplay)
{
    const juce::String previousRoot = API_Adaptor::getRootAddress();
    API_Adaptor::setRootAddress ({});
    {
        SamplePlayer player;
        const auto saved = player.presetsTree.createCopy();
        player.presetsTree.removeAllChildren (nullptr);
        const char* packs[] = { "Drums", "Keys", "Bass Lines", "Vocal Chops" };
        for (int i = 0; i < 24; ++i)
            player.presetsTree.appendChild (juce::ValueTree ("Sample", { { "name", "Loop " + juce::String (i + 1) },
                                                                         { "title", juce::String (packs[i % 4]) + " Loop " + juce::String (i / 4 + 1) },
                                                                         { "pack", packs[i % 4] } }),
                                            nullptr);
        player.loadMenuCallback (SamplePlayer::browseOnlineId);
        testing_helpers::runMessageLoopFor (testing_helpers::showcaseSeconds() * 1000);
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* screen = dynamic_cast<Screen*> (juce::Desktop::getInstance().getComponent (i)))
                delete screen;
        player.presetsTree.removeAllChildren (nullptr);
        player.presetsTree.copyPropertiesAndChildrenFrom (saved, nullptr);
    }
    API_Adaptor::setRootAddress (previousRoot);
}
