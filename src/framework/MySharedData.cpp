#include "framework/MySharedData.h"
#include "effectshost/TW_PluginFormatManager.h"
#include "framework/TreeFile.h"
#include "framework/ArchiveUnpacker.h"
#include "framework/CrashHandler.h"
#include "framework/NativePluginList.h"
#include "framework/ProductInfo.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"
#include "ui/style/MessageWindows.h"
#include "ui/style/StyleSheet.h"

namespace
{
std::atomic<int> liveInstances { 0 };
}   // namespace

MySharedData::MySharedData()
{
    ++liveInstances;

    // The look and feel makes typefaces and drawables, so it is built on the message thread,
    // and from there when this runs elsewhere: this constructor runs under the shared
    // pointer's spin lock and must never wait for the message thread. juce owns it once
    // installed and deletes it at shut-down.
    runOnMessageThread ([] { StyleSheet::installIfMissing(); });

    directory = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    deviceSetup.sampleRate = 44100.0;
    deviceSetup.bufferSize = 512;

    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    // The library starts its work from the message thread: this constructor runs
    // under the shared pointer's spin lock and must never wait for that thread.
    library = std::make_unique<LibraryManager>();

    // Posted before the list is filled, so it is in place when the list's first
    // change message arrives.
    juce::WeakReference<MySharedData> weakThis (this);
    runOnMessageThread ([weakThis] {
        if (auto* shared = weakThis.get())
            shared->knownPluginList.addChangeListener (shared);
    });

    readKnownPluginList();
    AddNativePlugs (&knownPluginList);

    // One hold per shared state: the handler goes again with the last one, so the
    // host's own crash handling is back once no instance is left.
    installCrashHandler();

    readUserData();
    applyWebServiceRoot();

    getProductNode().setProperty ("version", (double) productVersion, nullptr);

    // Only a failure is told: a pack that unpacked cleanly at start-up needs no notice.
    if (! ArchiveUnpacker::forApplicationFolder (getUserId()).unpackAll().succeeded())
        displayMessageWindow ("Install Failed");

    emptyUpdateFolder();
}

juce::AudioPluginFormatManager& MySharedData::pluginFormats()
{
    std::call_once (formatsRegistered, [this] { TW_PluginFormatManager::addFormatsTo (formatManager); });
    return formatManager;
}

MySharedData::~MySharedData()
{
    masterReference.clear();
    // The last holder may go on a host thread, under the shared pointer's spin lock,
    // where the message thread cannot be waited for. The list and the device manager
    // die with this object a moment later, so off that thread the listeners are left
    // in place rather than removed without the lock.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm == nullptr || mm->currentThreadHasLockedMessageManager())
    {
        knownPluginList.removeChangeListener (this);
        if (deviceManager != nullptr)
            deviceManager->removeChangeListener (this);
    }

    saveUserData();
    removeCrashHandler();

    // The web client's handle must not keep the tree alive once the shared state has gone.
    if (::userData == userData)
        ::userData = juce::ValueTree();

    // Declaration order would destroy the library first anyway; spelled out
    // because its index files must be written while everything else still exists.
    library.reset();
    --liveInstances;
}

void MySharedData::runOnMessageThread (std::function<void()> work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        work();
    else
        juce::MessageManager::callAsync (std::move (work));
}

int MySharedData::getNumLiveInstances() noexcept
{
    return liveInstances.load();
}

void MySharedData::readKnownPluginList()
{
    const auto file = getKnownPluginListFile();
    if (! file.existsAsFile())
    {
        file.create();
        return;
    }

    if (auto xml = juce::XmlDocument::parse (file))
        knownPluginList.recreateFromXml (*xml);
}

void MySharedData::readUserData()
{
    const auto file = getUserDataFile();
    if (! file.existsAsFile())
        file.create();

    userData = readTreeFromFile (file);
    if (! userData.isValid())
        userData = juce::ValueTree ("userData");

    // A password from an older file is dropped: it is never kept on disk again.
    removeSecrets (userData);

    const auto stored = userData.getProperty ("directory").toString();
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).exists())
        directory = juce::File (stored);
}

void MySharedData::emptyUpdateFolder()
{
    for (const auto& entry : juce::RangedDirectoryIterator (updateDir, false, "*", juce::File::findFiles))
        entry.getFile().deleteFile();
}
