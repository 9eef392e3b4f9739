// The looper's editor and the usage record its first opening sends.
#include "engine/PluginProcessor.h"
#include "framework/ProductInfo.h"
#include "ui/frame/AP_Editor.h"
#include "ui/style/StyleSheet.h"

#include <iomanip>
#include <sstream>

namespace
{
/** Set once the record is on its way; never reset, so a process sends one at most. Message thread. */
bool pinged = false;

juce::String versionText()
{
    std::ostringstream text;
    text << std::setprecision (6) << productVersion;
    return text.str();
}
}   // namespace

juce::URL VarnockProcessor::makeUsageRecord() const
{
    return API_Adaptor::endpoint ("usage/start_session/")
        .withParameter ("user_email", userData.getProperty ("email").toString())
        .withParameter ("product_name", sharedData->getCurrentProductName())
        .withParameter ("version", versionText())
        .withParameter ("OS", juce::SystemStats::getOperatingSystemName() + " (64)")
        .withParameter ("host", juce::File (juce::PluginHostType::getHostPath()).getFileName())
        .withParameter ("region", juce::SystemStats::getUserRegion() + " " + juce::SystemStats::getDisplayLanguage());
}

juce::AudioProcessorEditor* VarnockProcessor::createEditor()
{
    auto* ui = createNativeUI();

    if (! pinged)
    {
        pinged = true;
        // Fire and forget: the client sends the record on its own thread, nobody waits for
        // the answer, and the client deletes itself once it is done.
        auto* client = new API_Adaptor_Deleting();
        client->addRequest (makeUsageRecord(), API_Adaptor::post, {});
    }

    auto* frame = new AP_Editor (ui, this);
    if (auto* style = StyleSheet::getDefault())
        style->buildColors (juce::Colours::darkblue.withBrightness (0.25f).withMultipliedSaturation (0.5f));
    return frame;
}
