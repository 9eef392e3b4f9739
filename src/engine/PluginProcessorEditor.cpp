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
    auto& header = frame->header;
    header.setPresetControlsVisible (true);
    frame->resized();
    header.metronome.setVisible (true);
    // The layout places the metronome only while it is visible.
    header.resized();

    // The product's own colours only until the user has chosen some: a seed the window
    // restored from the settings is the user's choice and stays.
    auto* style = StyleSheet::getDefault();
    if (style != nullptr && ! frame->restoredStoredSeed())
        style->buildColors (productSeed());

    addLooperHeaderItems (header, ui);
    return frame;
}

void VarnockProcessor::addLooperHeaderItems (AP_Layout& header, juce::Component* looperEditor)
{
    // The looper editor's "in" label and meter, "out" label and meter and its header display go
    // into the header row, in that order, each followed by a layout. The looper editor still
    // owns them. A looper editor that offers none leaves the row as it is. The header leaves an
    // item's visibility alone; in the row they are meant to be seen.
    if (looperEditor == nullptr)
        return;
    for (auto* id : { "in", "inMeter", "out", "outMeter", "headerDisplay" })
        if (auto* item = looperEditor->findChildWithID (id))
        {
            header.addHeaderItem (item);
            item->setVisible (true);
        }
}
