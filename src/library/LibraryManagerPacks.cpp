// The library's pack records and the answers of its web client: pack lists, pack records and
// downloaded archives.
#include "framework/ArchiveUnpacker.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/ProperName.h"
#include "ui/style/MessageWindows.h"

// Matching goes by id first and by name only when no node has that id, so a repeated record
// updates one node instead of adding a second. The whole merge runs under one hold of the lock, so
// no other thread that takes it sees a half-filled pack.
void LibraryManager::updatePackMeta (const juce::String& product, juce::ValueTree pack)
{
    if (product.isEmpty() || ! pack.hasProperty ("id") || ! pack.hasProperty ("name"))
        return;

    const juce::ScopedLock sl (lock);
    auto productPacks = packs.getOrCreateChildWithName (product, nullptr);

    auto node = productPacks.getChildWithProperty ("id", pack["id"]);
    if (! node.isValid())
    {
        // Replaces a placeholder, or a record of the same name under an older id.
        productPacks.removeChild (productPacks.getChildWithProperty ("name", pack["name"]), nullptr);
        // This is a new node, not the placeholder changed in place. A caller still holding the
        // placeholder from the look-up by name keeps a detached tree and has to look the pack up
        // again.
        node = juce::ValueTree ("pack");
        productPacks.appendChild (node, nullptr);
    }
    // Replaces the node's whole property set, so a property absent from the new record disappears.
    // Children are not touched, which is why the preset names are merged separately below.
    node.copyPropertiesFrom (pack, nullptr);

    auto names = node.getOrCreateChildWithName ("presets", nullptr);
    const auto incoming = pack.getChildWithName ("presets");
    // The record carries its preset names as property values, while the library keeps one "preset"
    // child for each name. A name already present is skipped, and a name the new record no longer
    // lists stays.
    for (int i = 0; i < incoming.getNumProperties(); ++i)
    {
        const auto name = incoming[incoming.getPropertyName (i)].toString();
        if (! names.getChildWithProperty ("name", name).isValid())
            names.appendChild (juce::ValueTree ("preset", { { "name", name } }), nullptr);
    }
}

juce::ValueTree LibraryManager::getPackMeta (const juce::String& product, int id)
{
    if (product.isEmpty())
        return {};
    {
        const juce::ScopedLock sl (lock);
        // Looking up an id also creates the product's empty list when there is none yet, so even a
        // failed look-up can change the tree.
        if (auto node = packs.getOrCreateChildWithName (product, nullptr).getChildWithProperty ("id", id); node.isValid())
            return node;
    }
    // The request goes out after the lock is released. Its answer is merged later by
    // changeListenerCallback, so a caller who gets the invalid tree has to ask again after a
    // change message.
    if (product == samplePlayerProduct)
        api.getAudioPackInfo (id);
    else
        api.getPresetPackInfo (id);
    return {};
}

juce::ValueTree LibraryManager::getPackMeta (const juce::String& product, const juce::String& name)
{
    if (product.isEmpty())
        return juce::ValueTree ("pack");

    const auto proper = toProperName (name);
    juce::ValueTree node;
    {
        const juce::ScopedLock sl (lock);
        auto productPacks = packs.getOrCreateChildWithName (product, nullptr);
        // The spelling as given is tried before the proper one, so a node stored under the raw
        // name is found and then renamed below, rather than doubled by a placeholder.
        node = productPacks.getChildWithProperty ("name", name);
        if (! node.isValid())
            node = productPacks.getChildWithProperty ("name", proper);
        if (! node.isValid())
        {
            node = juce::ValueTree ("pack", { { "name", proper } });
            productPacks.appendChild (node, nullptr);
        }
        if (name != proper)
            node.setProperty ("name", proper, nullptr);
        // A node without "id" is still a placeholder, so each further call sends another request
        // until a record has been merged. The request carries the name as the caller gave it, not
        // the proper form.
        if (node.hasProperty ("id"))
            return node;
    }

    if (product != samplePlayerProduct)
        api.getPresetPackInfo (product, name);
    else
        api.addRequest (API_Adaptor::endpoint ("clip/get_pack_info/").withParameter ("name", name), API_Adaptor::post, {});
    return node;
}

//==============================================================================
void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Changes from any other broadcaster are passed on to the library's own listeners without
    // looking at the client's answers.
    if (source != &api)
    {
        sendChangeMessage();
        return;
    }

    if (api.responses.size() >= 10)
        api.removeOldResponses();

    // The loop walks a copy because installing an archive removes entries from the client's own
    // list while the loop is running.
    const auto answers = api.responses;
    for (int i = answers.size(); --i >= 0;)
    {
        const auto& answer = answers.getReference (i);
        if (answer.isAnswerTo ("clip/get_pack_info/"))
        {
            // Merging leaves the answer in the client's list, so a later callback may merge it
            // again; that is harmless because updatePackMeta finds the same node by id.
            updatePackMeta (samplePlayerProduct, answer.tree);
        }
        else if (answer.isAnswerTo ("presets/get_pack/"))
        {
            if (answer.tree.hasProperty ("plugin"))
                updatePackMeta (answer.tree["plugin"].toString(), answer.tree);
        }
        else if (answer.isDownload())
        {
            if (installArchive (answer))
                api.removeOldResponses();
        }
        else if (answer.isAnswerTo ("presets/list_packs/"))
        {
            if (! takePackList (answer))
                return;
        }
    }
    sendChangeMessage();
}

bool LibraryManager::takePackList (const API_Adaptor::Response& answer)
{
    // The product is read from the request's own address, where names and values run in parallel:
    // if "product" is the second name, its value is the second value.
    const auto names = answer.url.getParameterNames();
    const auto index = names.indexOf ("product");
    const auto product = index >= 0 ? answer.url.getParameterValues()[index] : juce::String();
    if (product.isEmpty())
        return false;

    for (const auto& record : answer.tree.getChildWithName ("packs"))
        updatePackMeta (product, record);
    return true;
}

bool LibraryManager::installArchive (const API_Adaptor::Response& answer)
{
    // Only what this client downloaded into the downloads folder is installed; the answer's
    // path is a local file of ours, but never taken on trust.
    if (! juce::File::isAbsolutePath (answer.text))
        return false;
    const juce::File archive (answer.text);
    // The extension test is case-sensitive, so ".ZIP" is refused. The file may lie at any depth
    // below the downloads folder.
    if (archive.getFileExtension() != ".zip" || ! archive.existsAsFile() || ! archive.isAChildOf (downloadDirectory))
        return false;

    // The shared user data, which a plug-in that asked for the pack has pointed this at.
    const auto report = ArchiveUnpacker::forApplicationFolder ((int) userData.getProperty ("id", -1)).unpack (archive);
    displayMessageWindow (report.succeeded() ? "New Presets Installed" : "Install Failed");

    // The archive is deleted and its answer dropped whether or not unpacking succeeded, so a
    // failed install is reported once and not retried. True therefore means the answer was dealt
    // with, not that the presets were installed.
    archive.deleteFile();
    api.removeResponse (answer);
    return true;
}
