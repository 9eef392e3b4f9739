// The player's own controls that its chain offers the looper editor's details row.
#include "engine/SamplePlayerEffectsHost.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/EffectsRack.h"
#include "effectshost/PluginReferencer.h"
#include "engine/SamplePlayer.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/looper/AudioNodeUI.h"
#include "ui/looper/CueControl.h"
#include "ui/looper/LoopRoller.h"
#include "ui/looper/SamplePlayerUI.h"
#include "ui/looper/SimpleHolder.h"
#include "ui/looper/SyncControl.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/AutoModLayout.h"

juce::Component* SamplePlayerEffectsHost::createCustomControl (int id)
{
    switch (id)
    {
        case mixingControl:
            return new AudioNodeUI (&player.outNode, displayName);
        case transportControl:
            return new SamplePlayerUI (&player);
        case tempoControl:
            return new SyncControl (&player);
        case cuesControl:
            return new CueControl (&player);
        case loopRollControl:
            return new LoopRoller (&player);
        case effectsRackControl:
            return new EffectsRack (this);
        case automationControl:
        {
            // Named by its entry, so a container showing it says what it shows.
            auto* automation = new AutoModLayout (&player, SamplePlayer::launchParam);
            automation->setName (getListOfControls()[automationControl]);
            return automation;
        }
        case adsrControl:
            return new ADSR_ControlUI (&player.envelope);
        default:
            return nullptr;
    }
}

juce::Array<juce::Component*> SamplePlayerEffectsHost::buildUIArray()
{
    juce::Array<juce::Component*> items;
    items.add (new SimpleHolder (createCustomControl (mixingControl)));
    items.add (new SimpleHolder (createCustomControl (transportControl)));
    items.add (new ControlsContainer (this));

    // Each slot is held while its tile is made; no lock is held meanwhile.
    for (int i = 0; i < getNumSlots(); ++i)
        if (auto slot = getSlot (i))
            items.add (slot->getEffectRowItem());
    return items;
}
