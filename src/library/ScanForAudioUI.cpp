/*
 * Lets the user edit a list of folders and rebuild the library's samples and tracks from it. A
 * click stops the running scan, empties both trees under the library's lock, records the folders
 * and hands them to a new AudioScanner. From construction on, a 100 ms timer polls the library: it
 * repaints while a scan runs and, through overlayPainted, until the dark layer has gone again.
 * Once the weak reference to the library turns null, the same timer has the enclosing window
 * deleted.
 */
#include "library/ScanForAudioUI.h"
#include "library/AudioScanner.h"
#include "library/LibraryManager.h"
#include "library/ScanForAudioWindow.h"

namespace
{
constexpr int tickMs = 100;
}

ScanForAudioUI::ScanForAudioUI (LibraryManager* owner) : library (owner)
{
    scanButton.setButtonText ("Scan");
    addAndMakeVisible (scanButton);
    scanButton.addListener (this);

    addAndMakeVisible (pathList);
    if (owner != nullptr)
        pathList.setPath (owner->searchPath);
    pathList.setColour (juce::TextEditor::highlightColourId, findColour (10001));
    setSize (350, 420);

    // Also watches the library: a window must not outlive it.
    startTimer (tickMs);
}

ScanForAudioUI::~ScanForAudioUI() { scanButton.removeListener (this); }

bool ScanForAudioUI::isScanning() const
{
    auto* lib = library.get();
    return lib != nullptr && lib->isScanning();
}

void ScanForAudioUI::paint (juce::Graphics& g)
{
    g.setColour (findColour (10006).withAlpha ((juce::uint8) 0xB2));
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.drawText ("Folders to Scan", juce::Rectangle<int> (10, 10, getWidth() - 20, 15), juce::Justification::centred, true);
}

void ScanForAudioUI::paintOverChildren (juce::Graphics& g)
{
    // Remembers what this paint showed, so the timer asks for one more repaint after the scan ends
    // and the layer is cleared.
    overlayPainted = isScanning();
    if (! overlayPainted)
        return;
    // The text keeps the context's first colour and font.
    g.saveState();
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xA8));
    g.restoreState();
    g.drawText ("scanning", getLocalBounds(), juce::Justification::centred, true);
}

void ScanForAudioUI::resized()
{
    // At 350 x 420 the list gets (10, 30, 330, 350) and the button (150, 390, 50, 20), which
    // leaves 10 pixels between them.
    pathList.setBounds (10, 30, getWidth() - 20, getHeight() - 70);
    scanButton.setBounds (getWidth() / 2 - 25, getHeight() - 30, 50, 20);
}

void ScanForAudioUI::buttonClicked (juce::Button*)
{
    auto* lib = library.get();
    if (lib == nullptr)
        return;

    // The old scan ends before the trees it fills are emptied.
    lib->stopScanner();
    lib->searchPath = pathList.getPath();

    juce::StringArray folders;
    {
        const juce::ScopedLock sl (lib->lock);
        for (auto* tree : { &lib->samples, &lib->tracks })
            while (tree->getNumChildren() > 0)
                tree->removeChild (tree->getNumChildren() - 1, nullptr);

        auto directories = lib->libraryTree.getOrCreateChildWithName ("directories", nullptr);
        for (int i = 0; i < lib->searchPath.getNumPaths(); ++i)
        {
            const auto path = lib->searchPath[i].getFullPathName();
            // A folder entered twice is scanned once.
            folders.addIfNotAlreadyThere (path);
            if (! directories.getChildWithProperty ("path", path).isValid())
                directories.appendChild (juce::ValueTree ("dir", { { "path", path } }), nullptr);
        }
    }

    lib->startScanner (std::make_unique<AudioScanner> (lib, folders));
    repaint();
    startTimer (tickMs);
}

void ScanForAudioUI::timerCallback()
{
    if (library.get() == nullptr)
    {
        // Stopped first, so the deletion is posted once. It is posted because the window owns this
        // component, whose callback is still running; if the user closes the window before then,
        // the SafePointer is null and the delete does nothing.
        stopTimer();
        juce::Component::SafePointer<juce::Component> window (findParentComponentOfClass<ScanForAudioWindow>());
        juce::MessageManager::callAsync ([window] { delete window.getComponent(); });
        return;
    }
    if (isScanning() || overlayPainted)
        repaint();
}
