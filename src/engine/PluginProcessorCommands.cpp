// The looper's commands: its parameters become actions on the focused player, and the
// current-loop parameters follow the focus.
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"

bool VarnockProcessor::isPressButton (const MidiParam* p) noexcept
{
    return p != nullptr && p->isCommand && p->triggerMode.load() == 2;
}

bool VarnockProcessor::wantsEveryPoint (const juce::AudioProcessorParameter& parameter) noexcept
{
    const int index = parameter.getParameterIndex();
    if (! juce::isPositiveAndBelow (index, (int) numLooperParams))
        return false;
    auto* p = getControlParameter (index);
    return p == &parameter && isPressButton (p);
}

void VarnockProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) numLooperParams))
        return;

    // A button acts on its press, a step up from 0: a host's ramp up to 1 passes values between,
    // and the message thread's echo of a learned controller's value, sent after the audio
    // thread has acted on it, repeats a value already heard.
    auto* p = getControlParameter (parameterIndex);
    const bool button = isPressButton (p);
    const float before = heardValues[(size_t) parameterIndex].exchange (newValue);
    if (button && (newValue == 0.0f || before != 0.0f))
        return;

    // Hosts set parameters from their processing call too, and learned controllers set them
    // inside the block: the command goes through the carrier, in order, at its sample.
    if (! DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        if (commandCarrier != nullptr)
            commandCarrier->post (parameterIndex, newValue, getChangeOffset());
        return;
    }
    runCommand (parameterIndex, newValue);
}

bool VarnockProcessor::CommandCarrier::movesFocus (int parameterIndex) noexcept
{
    switch (parameterIndex)
    {
        case recNewLoopParam:
        case stackNewLoopParam:
        case addNewLoopParam:
        case clearCurrentLoopParam:
        case nextLoopParam:
        case previousLoopParam:
            return true;
        default:
            return false;
    }
}

void VarnockProcessor::CommandCarrier::post (int parameterIndex, float value, int offset) noexcept
{
    const juce::SpinLock::ScopedLockType sl (postLock);

    switch (parameterIndex)
    {
        case recNewLoopParam:
        case stackNewLoopParam:
            if (processor.pressRecNewLoopNow (parameterIndex, offset))
                return;
            break;
        case recCurrentLoopParam:
        case stackCurrentLoopParam:
        case playSpeedParam:
        case tempoParam:
        case pitchParam:
        case resyncParam:
        case syncLoopParam:
        case thruParam:
        case loopsParam:
            return;   // they act through the values they share with their player or strip
        default:
            break;
    }

    if (movesFocus (parameterIndex))
        ++focusMoves;
    push ({ parameterIndex, value, Kind::run });
}

void VarnockProcessor::CommandCarrier::push (Entry entry) noexcept
{
    entry.restoresBefore = restores.load();
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        entries[(size_t) scope.startIndex1] = entry;
    else if (scope.blockSize2 > 0)
        entries[(size_t) scope.startIndex2] = entry;
    else if (entry.kind == Kind::run && movesFocus (entry.index))
        --focusMoves;   // full: dropped, with its count
    requestDeferredWork();
}

void VarnockProcessor::CommandCarrier::pushLocked (Entry entry) noexcept
{
    const juce::SpinLock::ScopedLockType sl (postLock);
    push (entry);
}

void VarnockProcessor::CommandCarrier::handleDeferredWork()
{
    for (int ready = fifo.getNumReady(); ready > 0; ready = fifo.getNumReady())
    {
        // A command the host sent while a project loads acts once it has loaded, not never.
        if (processor.isLoading())
        {
            requestDeferredWork();
            return;
        }

        Entry entry;
        {
            const auto scope = fifo.read (1);
            entry = entries[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }
        // A value or press the host set before it restored a state would, acting now, undo
        // part of what it restored: the current-loop values, or the focus they follow.
        const bool superseded = entry.restoresBefore != restores.load();
        switch (entry.kind)
        {
            case Kind::run:
                if (! superseded)
                    processor.runCommand (entry.index, entry.value);
                if (movesFocus (entry.index))
                    --focusMoves;
                break;
            case Kind::takeClosed:
                processor.repointCurrentLoopParameters();
                processor.sendChangeMessage();
                break;
            case Kind::spareTaken:
                processor.adoptTakenSpare (superseded);
                break;
            case Kind::hostValue:
                if (auto* p = processor.getControlParameter (entry.index); p != nullptr && ! superseded)
                    p->setValue (entry.value);
                break;
            case Kind::learnedValue:
                if (auto* p = processor.getControlParameter (entry.index); p != nullptr && ! superseded)
                    p->onMidiMatched (entry.value, 0.0);
                break;
        }
    }
}

bool VarnockProcessor::deferCurrentLoopValue (int parameterIndex, float value, bool learned) noexcept
{
    if (commandCarrier == nullptr || DeferredNotifier::isOnMessageThreadOrHasNone() || ! commandCarrier->focusMayMove())
        return false;
    commandCarrier->pushLocked ({ parameterIndex, value, learned ? CommandCarrier::Kind::learnedValue : CommandCarrier::Kind::hostValue });
    return true;
}

bool VarnockProcessor::pressRecNewLoopNow (int parameterIndex, int offset) noexcept
{
    // Behind a queued command that may move the focus, the message thread decides in order.
    // A state load does not stop it: the take waits in the spare, which no load touches, and
    // starts with the first block after the load.
    if (commandCarrier->focusMayMove())
        return false;

    bool handled = false;
    players.whileReading ([&] {
        auto* target = commandTarget.load();
        if (auto* own = recNewTake.load(); (target == nullptr || ! target->isRecording.load()) && own != nullptr)
            target = own;
        if (target != nullptr && target->isRecording.load())
        {
            // The press closes the take: a loop take on its bar, whatever the message thread does.
            target->triggerStopRecording();
            commandCarrier->push ({ parameterIndex, 1.0f, CommandCarrier::Kind::takeClosed });
            handled = true;
            return;
        }
        if (parameterIndex != recNewLoopParam)
            return;
        if (auto* spare = players.claimSpare())
        {
            ++sparesInFlight;
            spare->startReadyTake (offset);
            commandTarget = spare;
            recNewTake = spare;
            commandCarrier->push ({ parameterIndex, 1.0f, CommandCarrier::Kind::spareTaken });
            handled = true;
        }
    });
    return handled;
}

void VarnockProcessor::adoptTakenSpare (bool superseded)
{
    auto* player = players.adoptClaimedSpare();
    --sparesInFlight;
    if (player == nullptr)
        return;

    adoptPlayer (*player, players.indexOf (player));
    if (superseded)
    {
        dropPlayers (players.indexOf (player), 1);
    }
    else
    {
        player->focus();
        SamplePlayer::gFocusedSampler = player;
        player->sendChangeMessage();
    }
    makeSpare();
    repointCurrentLoopParameters();
    sendChangeMessage();
}

void VarnockProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (commandCarrier != nullptr)
        commandCarrier->supersedeQueued();
    InternalPlugin::setStateInformation (data, sizeInBytes);
}

void VarnockProcessor::restoreHostValues (juce::ValueTree restored)
{
    // A loop answers a change of its switches on the message thread, and the answer writes
    // them back: "Stack" on sets "Record" and "Stack" on, and a "Resync" let go resyncs a
    // loop under "Sync Lock", which marks "Resync" again. Restored from another thread, the
    // values would meet answers still on their way: one to what the host set just before,
    // written over them, and the restore's own, come after the host has read them back. So
    // the message thread brings them in between two of its callbacks, after answering what
    // it heard before, and answers the restore before the host reads.
    const auto restore = [this, &restored] {
        const bool hasMessageThread = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
        if (hasMessageThread)
            DeferredNotifier::flushPending();
        InternalPlugin::restoreHostValues (restored);
        // An answer can ask for one more (a resync tells its mark's listeners): a few rounds,
        // since blocks that run meanwhile ask for work all the time.
        for (int round = 0; hasMessageThread && round < 4 && DeferredNotifier::flushPending(); ++round) {}
    };

    if (DeferredNotifier::isOnMessageThreadOrHasNone())
        restore();
    else
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* call) -> void* {
                (*static_cast<decltype (restore)*> (call))();
                return nullptr;
            },
            (void*) &restore);
}

void VarnockProcessor::makeSpare()
{
    if (players.getSpare() != nullptr)
        return;

    auto made = std::make_unique<SamplePlayer>();
    const double rate = sharedData->currentSampleRate.load();
    made->prepareToPlay (rate > 0.0 ? rate : 44100.0, juce::jmax (1, sharedData->currentBlockSize.load()));
    made->setPlayHead (&sharedData->playHead);
    handStackDecay (*made);
    made->setLooping (true);
    made->armToRec = true;
    // A take starts on the spare's first block: its input is taken whole from there, not faded
    // in, and none of it leaks through a dry share gliding away.
    made->startSettled();
    // Out of memory, there is no spare: a press then starts its take on the message thread.
    if (made->readyForTake())
        players.setSpare (std::move (made)).reset();
}

void VarnockProcessor::runCommand (int parameterIndex, float value)
{
    if (isLoading())
        return;

    const int f = getFocusedPlayerIndex();
    const int n = players.size();
    auto* focused = players[f];

    // The take "Rec New Loop" started closes on its next press, wherever the focus went since.
    const auto stopFocusedTake = [&] {
        auto* take = focused;
        if (auto* own = recNewTake.load(); (take == nullptr || ! take->isRecording.load()) && own != nullptr && players.indexOf (own) >= 0)
            take = own;
        if (take == nullptr || ! take->isRecording.load())
            return false;
        take->triggerStopRecording();
        return true;
    };

    switch (parameterIndex)
    {
        case recNewLoopParam:
            if (value == 0.0f)
                return;
            if (stopFocusedTake())
                return;
            if (auto* p = addNewLoop())
            {
                p->recordNewClip();
                recNewTake = p;
            }
            break;

        case stackNewLoopParam:
            if (value == 0.0f)
                return;
            if (stopFocusedTake())
                return;
            if (auto* p = addNewLoop())
            {
                p->setLooping (true);
                p->setStacking (true, true);
            }
            break;

        case addNewLoopParam:
            if (value == 0.0f)
                return;
            addNewLoop();
            break;

        case playCurrentLoopParam:
            if (value == 0.0f || focused == nullptr)
                return;
            focused->setStacking (false, true);
            focused->play (-1);
            break;

        case stopCurrentLoopParam:
            // A value of its own, not the player's: a press queued behind "Next Loop" stops
            // the loop focused when it runs.
            if (value == 0.0f || focused == nullptr)
                return;
            focused->stop();
            break;

        case clearCurrentLoopParam:
            if (value == 0.0f || focused == nullptr)
                return;
            if (focused->getClipLength() > 0 || n < 2)
                focused->param (SamplePlayer::clearParam).setParamValue (value);
            else
                removePlayer (f);
            break;

        case masterSyncParam:
            // The audio thread reads the switch every block: an atomic store, as its read is.
            __atomic_store_n (&followHostTransport, params[masterSyncParam]->getValue() != 0.0f, __ATOMIC_RELAXED);
            break;

        case stackDecayParam:
            // A state load restores the looper's value with its players' own, and its echo
            // reaches us after the load: no change then, it leaves them as their state stored them.
            if (const float gain = getStackDecayGain(); gain != handedStackDecay.exchange (gain))
            {
                // The spare too: a take the audio thread starts in it stacks with this value.
                for (int i = 0; i < players.size(); ++i)
                    if (auto* p = players[i])
                        handStackDecay (*p);
                if (auto* spare = players.getSpare())
                    handStackDecay (*spare);
            }
            break;

        case nextLoopParam:
            if (value == 0.0f || n == 0)
                return;
            focusPlayer ((f + 1) % n);
            break;

        case previousLoopParam:
            if (value == 0.0f || n == 0)
                return;
            focusPlayer ((f + n - 1) % n);
            break;

        default:
            // The current-loop and rate parameters act through the player parameters they
            // follow: a value set on them reaches the focused player's own listeners.
            break;
    }
    // A command that moved the focus, or made a player, hands the current-loop parameters on
    // now, so a host's next value already reaches the newly focused player.
    repointCurrentLoopParameters();
    sendChangeMessage();
}

//==============================================================================
int VarnockProcessor::getFocusedPlayerIndex() const
{
    int found = -1;
    for (int i = 0; i < players.size(); ++i)
        if (auto* p = players[i]; p != nullptr && p->isFocused())
            found = i;
    return found;
}

void VarnockProcessor::focusPlayer (int index)
{
    if (auto* p = players[index])
        p->focus();
}

void VarnockProcessor::focusFirstLoopIfNone()
{
    if (players.size() > 0 && getFocusedPlayerIndex() < 0)
        focusPlayer (0);
}

void VarnockProcessor::adoptPlayer (SamplePlayer& player, int index)
{
    player.setIndex (index);
    player.setLooping (true);
    player.armToRec = true;
    player.addChangeListener (this);
}

SamplePlayer* VarnockProcessor::appendPlayer()
{
    if (players.size() >= PlayerList::maxPlayers)
        return nullptr;

    // The audio thread may run the player from the moment the list publishes it, so it is
    // prepared and set up whole before that: after it, the audio thread alone touches its audio side.
    auto made = std::make_unique<SamplePlayer>();
    const double rate = sharedData->currentSampleRate.load();
    made->prepareToPlay (rate > 0.0 ? rate : 44100.0, juce::jmax (1, sharedData->currentBlockSize.load()));
    made->setPlayHead (&sharedData->playHead);
    adoptPlayer (*made, players.size());
    // A player is built keeping nothing of what it stacks onto: it takes the looper's decay
    // before any block runs it, since the looper hands its value on only when it changes.
    handStackDecay (*made);
    // A take may start on its first block: its input is taken whole from there, not faded in,
    // and none of it leaks through a dry share gliding away.
    made->startSettled();

    auto* player = players.add (std::move (made));
    if (player == nullptr)
        return nullptr;
    // Only a writer on another thread appending at the same time moves it from the end.
    if (const int at = players.indexOf (player); at != player->index)
        player->setIndex (at);
    return player;
}

SamplePlayer* VarnockProcessor::addNewLoop()
{
    auto* player = appendPlayer();
    if (player == nullptr)
        return nullptr;

    // One silent bar to stack or record onto; a new loop counts one bar.
    const int bar = (int) player->readHostBar().barLength;
    if (player->clip->buffer.getNumChannels() != 2 || player->clip->buffer.getNumSamples() != bar)
    {
        juce::AudioBuffer<float> silence;
        if (AudioClip::allocateSilence (silence, bar))
            player->clip->replaceAudio (silence);
    }
    player->setSyncedLength (1.0f);
    player->focus();
    return player;
}

float VarnockProcessor::getStackDecayGain() const
{
    const float dB = params[stackDecayParam]->getValueObject()->value.load();
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

void VarnockProcessor::handStackDecay (SamplePlayer& player)
{
    player.param (SamplePlayer::stackDecayParam).setParamValue (getStackDecayGain());
}

void VarnockProcessor::removePlayer (int index)
{
    auto* player = players[index];
    if (player == nullptr)
        return;

    if (player->isFocused() && players.size() > 1)
        focusPlayer ((index + 1) % players.size());
    dropPlayers (index, 1);
}

bool VarnockProcessor::dropPlayers (int first, int count)
{
    std::vector<std::unique_ptr<SamplePlayer>> going;
    {
        // Hosts may delete us on a thread of their own. Only a block in flight is waited for
        // under this, and blocks never wait for the message thread. One lock for them all: a
        // worker waits for the message thread's turn for each lock, a frame's paint at worst.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        // Unlisted without the lock, the player's listeners could change under a change
        // message the message thread is delivering.
        if (! mml.lockWasGained())
            return false;
        for (int index = juce::jmin (first + count, players.size()); --index >= first;)
        {
            // The audio thread reads the target inside the list's reading scope, which the
            // removal below waits out.
            if (auto* target = players[index]; target != nullptr)
            {
                auto* take = target;
                commandTarget.compare_exchange_strong (target, nullptr);
                recNewTake.compare_exchange_strong (take, nullptr);
            }
            // The list hands the player back only once no block runs it any more.
            auto player = players.remove (index);
            if (player == nullptr)
                continue;
            player->removeChangeListener (this);
            // A state load drops players on its own thread: the views read the focus between
            // messages, so it lets go of this player's chain here rather than as the chain dies.
            if (sharedData->focusedEffectsHost.get() == player->getEffectsHost())
                sharedData->focusedEffectsHost = nullptr;
            going.push_back (std::move (player));
        }
    }
    // Pads reach their player through a weak reference that holds through its whole
    // destructor: a player taken out on another thread is deleted on the message thread,
    // between two of their frames. Only our own destructor, with no editor left, deletes in place.
    for (auto& player : going)
    {
        if (loadAftermath != nullptr && ! DeferredNotifier::isOnMessageThreadOrHasNone())
            loadAftermath->retire (std::move (player));
        player.reset();
    }
    return true;
}

//==============================================================================
void VarnockProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);
    repointCurrentLoopParameters();
}

void VarnockProcessor::repointCurrentLoopParameters()
{
    SamplePlayer* q = nullptr;
    for (int i = 0; i < players.size() && q == nullptr; ++i)
        if (auto* p = players[i]; p != nullptr && p->isFocused())
            q = p;
    if (q == nullptr)
        return;

    struct Link
    {
        int looper, player;
    };
    for (const auto& link : { Link { recCurrentLoopParam, SamplePlayer::recordParam }, Link { stackCurrentLoopParam, SamplePlayer::stackParam },
                              Link { playSpeedParam, SamplePlayer::speedParam },
                              Link { tempoParam, SamplePlayer::tempoParam }, Link { pitchParam, SamplePlayer::pitchParam },
                              Link { resyncParam, SamplePlayer::resyncParam }, Link { syncLoopParam, SamplePlayer::syncLockParam } })
    {
        auto* mine = getControlParameter (link.looper);
        auto* theirs = q->param (link.player).getValueObject();
        if (mine != nullptr && mine->getValueObject() != theirs)
            mine->setParam (theirs);
    }

    // A spare the audio thread took is the target until it is listed: a host's next press closes its take.
    // The target is read before the count: a spare stored there was counted first.
    auto* seen = commandTarget.load();
    if (sparesInFlight.load() == 0)
        commandTarget.compare_exchange_strong (seen, q);
}
