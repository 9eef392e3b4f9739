/*
 * Holds the account's user data and the settings of each product as value trees, and moves them
 * between memory, disk and the web service. Settings are read from disk on first request and then
 * served from memory under settingsLock. User data is stripped of password and secret properties
 * on a copy before it is written, and a profile from the service is merged in without touching the
 * keys this machine owns. The web service address is taken from the settings only after its scheme
 * and host have been checked.
 */
#include "framework/MySharedData.h"
#include "framework/ProductInfo.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "online/API_Adaptor.h"
#include "ui/style/MessageWindows.h"

const juce::String MySharedData::noAccountEmail { "guest@accounts.tarnwick.invalid" };
const juce::Identifier MySharedData::webServiceRootKey { "webServiceRoot" };
const juce::String MySharedData::insecureRootMessage { "The web service address in the settings was not used: it is not https, so your password would travel unprotected. The built-in address is used instead." };

juce::File MySharedData::getUserDataFile()
{
    return settingsDir.getChildFile ("user");
}

juce::File MySharedData::getSettingsFile (const juce::String& pluginName)
{
    // A product name may hold characters that a file name cannot, so those are dropped first.
    return settingsDir.getChildFile (juce::File::createLegalFileName (pluginName) + ".settings");
}

bool MySharedData::isSecretKey (const juce::Identifier& key)
{
    // Matches any part of the name in any case, so "userPassword" and "ClientSecret" both count.
    const auto k = key.toString().toLowerCase();
    return k.contains ("password") || k.contains ("secret");
}

void MySharedData::removeSecrets (juce::ValueTree& tree)
{
    // Runs from the last property to the first, because removing one shifts those after it down
    // and a forward loop would skip the next.
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (isSecretKey (tree.getPropertyName (i)))
            tree.removeProperty (tree.getPropertyName (i), nullptr);
}

bool MySharedData::isLocalOnlyKey (const juce::Identifier& key)
{
    // "directory" and "email" must match exactly, while "token" counts anywhere in the name and in
    // any case, as in "accessToken".
    return key == juce::Identifier ("directory") || key == juce::Identifier ("email")
        || key.toString().toLowerCase().contains ("token") || isSecretKey (key);
}

void MySharedData::saveUserData()
{
    // Right after boot the clock cannot tell this save from a stale one; keep the old file.
    if (juce::Time::getMillisecondCounter() < 10000)
        return;

    userData.setProperty ("directory", directory.getFullPathName(), nullptr);

    // The secrets are removed from a deep copy, so the running session keeps them in userData.
    auto toWrite = userData.createCopy();
    removeSecrets (toWrite);

    const auto file = getUserDataFile();
    if (! file.getParentDirectory().createDirectory())
        return;

    writeTreeToFile (toWrite, file);
}

namespace
{
/** True for a host name that can only be this machine: "localhost" or a numeric 127.x.x.x. */
bool isLoopbackHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost"))
        return true;
    // Splitting into exactly four parts refuses a longer host name that merely starts like a
    // loopback address. The checks below limit each part to 1 to 3 digits and at most 255, so a
    // last part of 256 fails.
    const auto parts = juce::StringArray::fromTokens (host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}
}   // namespace

bool MySharedData::isUsableWebServiceRoot (const juce::String& address)
{
    const juce::URL url (address);
    const auto scheme = url.getScheme().toLowerCase();
    const auto host = url.getDomain();
    if (host.isEmpty())
        return false;
    // Sign-in sends the password to this address: in the clear only to this machine itself.
    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}

void MySharedData::applyWebServiceRoot()
{
    // The built-in address is only a stand-in; the product's settings file names the real
    // service. Anything that is not a web address is ignored, so a damaged setting can never
    // send requests, or the account's credentials, somewhere else than a web server.
    juce::String root;
    {
        // The lock covers only the read, so it is not held while the address is set or the message
        // window is shown.
        const juce::ScopedLock sl (settingsLock);
        root = getSettingsFor (productName).getProperty (webServiceRootKey).toString().trim();
    }
    if (isUsableWebServiceRoot (root))
        API_Adaptor::setRootAddress (root);
    else if (juce::URL (root).getScheme().equalsIgnoreCase ("http"))
        displayMessageWindow (insecureRootMessage);
}

juce::String MySharedData::getCurrentProductName() const
{
    auto name = productName;
    if (name.startsWith ("TW "))
        name = name.substring (3);
    return name;
}

// Returns a handle to the node inside allSettings, not a copy, so a property set on the result
// changes the shared settings. The lock is released on return; a caller that goes on to write
// holds settingsLock itself, as followAudioDevice does.
juce::ValueTree MySharedData::getSettingsFor (const juce::String& pluginName)
{
    const juce::ScopedLock sl (settingsLock);
    // An Identifier must not be empty, hence the substitute name.
    const juce::Identifier type (pluginName.isNotEmpty() ? pluginName : juce::String ("unnamed"));
    auto existing = allSettings.getChildWithName (type);
    if (existing.isValid())
        return existing;

    juce::ValueTree settings (type);
    // The node is added even when no file can be read, so the disk is tried once per name and
    // later calls find this node.
    allSettings.appendChild (settings, nullptr);

    const auto stored = readTreeFromFile (getSettingsFile (pluginName));
    // Copies the contents but keeps this node's own type, so the lookup by name still finds it
    // whatever type the file's root has.
    if (stored.isValid())
        settings.copyPropertiesAndChildrenFrom (stored, nullptr);
    return settings;
}

juce::ValueTree MySharedData::getProductNode()
{
    // The name becomes a tree type, so spaces and punctuation are removed: "Multi Band" would give
    // the node "MultiBand".
    const auto name = getCurrentProductName().retainCharacters (
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
    return userData.getOrCreateChildWithName (name, nullptr);
}

juce::String MySharedData::getEmail() const
{
    if (userData.hasProperty ("email"))
        return userData.getProperty ("email").toString();
    return noAccountEmail;
}

bool MySharedData::isAdministrator() const
{
    static const char* const inHouseAccounts[] = { "@tarnwick.com", "@tarnwicksoftware.com" };
    const auto email = getEmail();
    for (auto* account : inHouseAccounts)
        if (email.containsIgnoreCase (account))
            return true;
    return false;
}

int MySharedData::getUserId() const
{
    // -1 stands for a user without an id.
    return (int) userData.getProperty ("id", -1);
}

void MySharedData::update_TW_UserData (juce::ValueTree info)
{
    if (! info.isValid())
        return;

    // The service describes the profile; where our files live, who signed in and
    // the credentials stay under this machine's control.
    for (int i = 0; i < info.getNumProperties(); ++i)
    {
        const auto key = info.getPropertyName (i);
        if (! isLocalOnlyKey (key))
            userData.setProperty (key, info.getProperty (key), nullptr);
    }

    for (const auto& child : info)
        userData.appendChild (child.createCopy(), nullptr);
}

// "name" wins over "user_name" when both are present; with neither, the result is empty.
juce::String MySharedData::getUserName() const
{
    if (userData.hasProperty ("name"))
        return userData.getProperty ("name").toString();
    if (userData.hasProperty ("user_name"))
        return userData.getProperty ("user_name").toString();
    return {};
}

juce::Array<juce::PluginDescription> MySharedData::getEffectsList()
{
    // Collected in a temporary list, whose addType replaces a duplicate entry instead of adding a
    // second one.
    juce::KnownPluginList effects;
    for (const auto& description : knownPluginList.getTypes())
        if (! description.isInstrument)
            effects.addType (description);
    return effects.getTypes();
}

// Makes the player on the first call and keeps ownership, so callers must not delete the pointer.
// followAudioDevice skips the player until it exists.
AudioPlayer* MySharedData::getPreviewPlayer()
{
    if (previewPlayer == nullptr)
        previewPlayer = std::make_unique<AudioPlayer>();
    return previewPlayer.get();
}
