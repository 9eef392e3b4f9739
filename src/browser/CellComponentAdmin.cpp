// The administration menu of a result cell: curators delete a row's online preset or file it
// into one of the product's online packs. The menu only decides what is shown; the service
// decides whether the account may do it.
#include "browser/CellComponent.h"
#include "online/API_Adaptor.h"

namespace
{
constexpr int deleteId = 1, firstPackId = 1000, firstInfoId = 2000;

/** Sends one form on the message thread through a client of its own, which goes with the answer. */
API_Adaptor::Response sendNow (const juce::URL& request)
{
    API_Adaptor client;
    return client.makeAPICall (request, true);
}
}   // namespace

juce::PopupMenu CellComponent::makeAdminMenu() const
{
    const auto answer = sendNow (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", sharedData->getCurrentProductName()));

    juce::PopupMenu packs;
    const auto rowPack = node["pack"].toString();
    for (const auto& pack : answer.tree.getChildWithName ("packs"))
    {
        const auto name = pack["name"].toString();
        packs.addItem (firstPackId + (int) pack["id"], name, true, name == rowPack);
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Packs", packs);
    menu.addItem (deleteId, "Delete");
    if (node.isValid())
    {
        menu.addSeparator();
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto key = node.getPropertyName (i);
            menu.addItem (firstInfoId + i, key.toString() + ": " + node[key].toString());
        }
    }
    return menu;
}

void adminMenuCallback (int result, CellComponent* cell)
{
    if (cell == nullptr)
        return;
    const auto& row = cell->node;
    if (result == deleteId)
    {
        sendNow (API_Adaptor::endpoint ("presets/delete/")
                     .withParameter ("id", row["id"].toString())
                     .withParameter ("preset_name", row["name"].toString())
                     .withParameter ("email", cell->sharedData->getEmail()));
        cell->node = {};
        cell->repaint();
    }
    else if (result >= firstPackId && result < firstInfoId)
    {
        sendNow (API_Adaptor::endpoint ("presets/add_preset_to_pack/")
                     .withParameter ("preset_id", juce::String ((int) row.getProperty ("id", -1)))
                     .withParameter ("pack_id", juce::String (result - firstPackId)));
    }
}
