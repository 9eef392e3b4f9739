// The looper's scene: how many players, each player's own scene, and the MIDI settings of
// every player's parameters and of the effects in its chain.
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"

namespace
{
constexpr int maxChainSlots = 12;

juce::ValueTree childOf (juce::ValueTree parent, const juce::String& type)
{
    return parent.isValid() ? parent.getOrCreateChildWithName (type, nullptr) : juce::ValueTree();
}

/** Asks for the slots a scene names: at least one, at most twelve; none are removed. */
bool addChainSlots (EffectsHost& chain, const juce::ValueTree& node, const juce::Thread* worker)
{
    const int wanted = juce::jlimit (1, maxChainSlots, (int) node.getProperty ("numOfEffects", 1));
    while (chain.getNumSlots() < wanted)
    {
        if (worker != nullptr && worker->threadShouldExit())
            return false;
        chain.addEffect();
    }
    return true;
}

/** Calls fn (parameter, settings node) for every MIDI-learnable parameter of a chain, in the
    order both saving and loading walk them. */
template <typename Fn>
void forEachChainSetting (EffectsHost& chain, juce::ValueTree node, Fn&& fn)
{
    for (int k = 0; k < chain.getNumSlots(); ++k)
    {
        auto slot = chain.getPluginRef (k);
        if (slot == nullptr)
            continue;
        auto slotNode = childOf (childOf (node, "plugRef" + juce::String (k)), "plugRefNode");
        auto effectNode = childOf (slotNode, "plugEffectNode");
        if (auto* effect = slot->getEffect())
        {
            for (int i = 0; i < effect->getNumParams(); ++i)
                if (auto* p = effect->getMidiParam (i))
                    fn (*p, effectNode);
            for (auto* p : { &effect->enabled, &effect->mix, &effect->live })
                fn (*p, effectNode);
        }
        for (int i = 0; i < slot->getNumParams(); ++i)
            if (auto* p = slot->getMidiParam (i))
                fn (*p, slotNode);
    }
    fn (chain.fxEnable, node);
    fn (chain.fxMix, node);
}
}   // namespace

void VarnockProcessor::saveScene (juce::ValueTree scene)
{
    auto root = scene.getOrCreateChildWithName ("Varnock", nullptr);
    const auto looperName = metaTree.getProperty ("name", "untitled").toString();

    // A host saves on a thread of its own. The players and the chains' slots change, and a
    // dropped player is deleted, on the message thread, or under its lock: held here, none goes
    // while it is written. A thread that cannot get the lock (it was asked to stop) leaves the
    // chains' settings as they were.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    for (int i = 0; i < players.size(); ++i)
    {
        auto* player = players[i];
        if (player == nullptr)
            break;

        // Settings are kept by the player's position: indices drawn from a process-wide
        // counter differ between instances and after a player is deleted.
        auto midi = root.getOrCreateChildWithName ("playerMidi" + juce::String (i), nullptr);
        auto settings = midi.getOrCreateChildWithName ("samplePlayer" + juce::String (i), nullptr);

        if (auto* chain = player->getEffectsHost())
        {
            settings.setProperty ("numOfEffects", chain->getNumSlots(), nullptr);
            addChainSlots (*chain, settings, nullptr);
            if (mml.lockWasGained())
                forEachChainSetting (*chain, settings, [] (MidiParam& p, juce::ValueTree node) { p.saveSettings (node); });
        }

        for (auto* p : player->params)
            p->saveSettings (settings);

        auto meta = player->getCurrentMetadata();
        if (meta.getProperty ("title").toString().isEmpty())
            meta.setProperty ("title", looperName + "_" + juce::String (i), nullptr);

        player->saveScene (root.getOrCreateChildWithName ("player" + juce::String (i), nullptr));
    }

    // The master chain is written like a player's, plug-ins and their state included.
    if (auto* chain = getEffectsHost())
        chain->saveScene (root);
}

void VarnockProcessor::loadScene (juce::ValueTree scene)
{
    auto root = scene.getOrCreateChildWithName ("Varnock", nullptr);
    auto* worker = juce::Thread::getCurrentThread();
    int found = 0;
    // The looper's "Stack Decay" came in with the state's other values: the players take
    // theirs from the scene, and the value's echo after the load hands nothing on.
    handedStackDecay = getStackDecayGain();

    {
        // No editor runs while players change; the lock is not held while a player is
        // deleted below, which waits for that player's threads.
        const juce::MessageManagerLock mml (worker);
        // Without the lock the worker was asked to stop: the job applies nothing more.
        if (! mml.lockWasGained())
            return;
        for (; found < maxScenePlayers; ++found)
            if (! loadPlayer (root, found, worker))
                break;
    }

    // The looper always keeps a player: the current-loop parameters act on the focused one.
    if (const int keep = juce::jmax (1, found); players.size() > keep && ! dropPlayers (keep, players.size() - keep))
    {
        leaveFocusToMessageThread();
        return;
    }

    if (auto* chain = getEffectsHost())
    {
        // A scene from before the master chain was saved leaves its four slots empty.
        auto source = root;
        if (! root.getChildWithName ("effectsChain").isValid())
        {
            source = juce::ValueTree ("Varnock");
            source.appendChild (juce::ValueTree ("effectsChain").setProperty ("numOfEffects", chain->getNumSlots(), nullptr), nullptr);
        }
        chain->loadScene (source);
    }

    const juce::MessageManagerLock mml (worker);
    if (! mml.lockWasGained())
    {
        // A load told to stop by a newer request still leaves a loop focused, since that request
        // may not bring a state of its own; but views read the focus, so the message thread sets it.
        leaveFocusToMessageThread();
        return;
    }
    focusFirstLoopIfNone();
    sendSynchronousChangeMessage();
}

void VarnockProcessor::leaveFocusToMessageThread()
{
    loadAftermath->askFocus();
    sendChangeMessage();
}

//==============================================================================
VarnockProcessor::LoadAftermath::LoadAftermath (VarnockProcessor& p) : processor (p) {}

VarnockProcessor::LoadAftermath::~LoadAftermath()
{
    // Waits for a deletion the message thread has begun; what is left goes here, in place.
    stopDeferredWork();
    const juce::ScopedLock sl (lock);
    retired.clear();
}

void VarnockProcessor::LoadAftermath::retire (std::unique_ptr<SamplePlayer> player)
{
    if (player == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        retired.push_back (std::move (player));
    }
    requestDeferredWork();
}

void VarnockProcessor::LoadAftermath::askFocus() noexcept
{
    focusAsked = true;
    requestDeferredWork();
}

void VarnockProcessor::LoadAftermath::handleDeferredWork()
{
    std::vector<std::unique_ptr<SamplePlayer>> going;
    {
        const juce::ScopedLock sl (lock);
        going.swap (retired);
    }
    // Out of the lock: a player's destructor waits for its own threads.
    going.clear();

    if (focusAsked.exchange (false))
    {
        processor.focusFirstLoopIfNone();
        processor.repointCurrentLoopParameters();
        processor.sendChangeMessage();
    }
}

bool VarnockProcessor::loadPlayer (juce::ValueTree root, int i, juce::Thread* worker)
{
    auto playerNode = root.getChildWithName ("player" + juce::String (i));
    if (! playerNode.isValid())
        return false;

    if (i == players.size())
    {
        // Players a scene brings are the looper's like any other: prepared whole (a player
        // prepared only in part stays silent until the host prepares again), heard, armed
        // and focusable.
        if (appendPlayer() == nullptr)
            return false;
    }

    // A scene that stores no decay of the player's own leaves it the looper's.
    auto* player = players[i];
    handStackDecay (*player);
    player->loadScene (playerNode);

    auto settings = childOf (root.getChildWithName ("playerMidi" + juce::String (i)), "samplePlayer" + juce::String (i));
    for (auto* p : { &player->outNode.volume, &player->outNode.pan, &player->outNode.mute, &player->outNode.solo })
        p->loadMap (settings);

    if (auto* chain = player->getEffectsHost())
    {
        addChainSlots (*chain, settings, worker);
        forEachChainSetting (*chain, settings, [] (MidiParam& p, juce::ValueTree node) { p.loadSettings (node); });
    }

    for (auto* p : player->params)
        p->loadSettings (settings);
    return true;
}
