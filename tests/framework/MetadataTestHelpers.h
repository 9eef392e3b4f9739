#pragma once

#include "PresetTestHelpers.h"
#include "online/StandInServer.h"

#include <functional>
#include <vector>

namespace metadata_testing
{
using namespace preset_testing;
using testing_helpers::StandInServer;

/** A probe that remembers what reached its two web hooks. */
class HookedPlugin : public ProbePlugin
{
public:
    explicit HookedPlugin (juce::String pluginName = "Probe Plug 5") : name (std::move (pluginName)) {}
    ~HookedPlugin() override { stopBackgroundWork(); }

    const juce::String getName() const override { return name; }
    void API_InfoFinished (API_Adaptor::Response r) override { infos.push_back (r); }
    void API_DownloadFinished (API_Adaptor::Response r) override { downloads.push_back (r); }

    juce::String name;
    std::vector<API_Adaptor::Response> infos, downloads;
};

/** A preset record of the probe's product, named name, with the given extra properties. */
inline juce::ValueTree record (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> extra = {},
                               const juce::String& product = "Probe Plug 5")
{
    juce::ValueTree r ("Preset");
    r.setProperty ("name", name, nullptr);
    if (product.isNotEmpty())
        r.setProperty ("product_name", product, nullptr);
    for (const auto& [key, value] : extra)
        r.setProperty (key, value, nullptr);
    return r;
}

/** Stores an answer in a client as its worker would, without announcing it. */
inline void storeAnswer (API_Adaptor& client, const juce::URL& url, const juce::String& json)
{
    client.saveResponse (url, json);
}

/** Stores a finished download of file (an empty text for a failed one). */
inline void storeDownload (API_Adaptor& client, const juce::File& file, bool succeeded = true)
{
    client.saveResponse (juce::URL (file), succeeded ? file.getFullPathName() : juce::String());
}

/** Rewrites a preset file's "product_version": removed when version is empty. */
inline void setFileVersion (const juce::File& file, const juce::String& version)
{
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    if (version.isEmpty())
        xml->removeAttribute ("product_version");
    else
        xml->setAttribute ("product_version", version);
    ASSERT_TRUE (xml->writeTo (file));
}

/** The requests the stand-in received on a path whose field has the value. */
inline size_t requestsWith (const StandInServer& server, const juce::String& path, const juce::String& field, const juce::String& value)
{
    size_t n = 0;
    for (const auto& r : server.requestsTo (path))
        if (r.hasField (field) && r.field (field) == value)
            ++n;
    return n;
}

/** Keeps the process's shared user data as it was before the test. */
struct KeptUserData
{
    explicit KeptUserData (juce::ValueTree tree) : live (tree), saved (tree.createCopy()) {}
    ~KeptUserData() { live.copyPropertiesAndChildrenFrom (saved, nullptr); }
    juce::ValueTree live, saved;
};
}   // namespace metadata_testing
