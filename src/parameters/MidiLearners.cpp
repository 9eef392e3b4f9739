/*
 * Matches incoming notes and controllers against a list of learned messages and mirrors that list
 * in a settings tree. To learn, mapNextMidi sets `armed`; processMidi clears it, fills
 * pendingLearn and wakes learnPoster, whose callback runs learnOnMessageThread, and mapMidiCommand
 * then extends both list and tree. Code that changes the map holds writerLock, builds a new list
 * and passes it to swapEntries, which takes entriesLock inside it; keep that order when adding a
 * method.
 */
#include "parameters/MidiLearners.h"
#include "ui/style/MessageWindows.h"

namespace
{
const juce::String idCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");

// Read from the raw bytes: a message object is built only for notes and controllers, which
// are short, so a long SysEx never makes the audio thread allocate.
bool isNoteOrController (const juce::MidiMessageMetadata& meta) noexcept
{
    // The low four bits of the status are the channel, so 0x80 to 0x9f covers note-off and note-on
    // on all 16 channels, and 0xb0 to 0xbf the controllers. An event without bytes reads as 0 and
    // fits neither range.
    const auto status = meta.numBytes > 0 ? meta.data[0] : 0;
    return (status >= 0x80 && status <= 0x9f) || (status >= 0xb0 && status <= 0xbf);
}
}   // namespace

/** Hands a message learned on the audio thread to the message thread. */
class MidiLearner::LearnPoster : public DeferredNotifier::Client
{
public:
    explicit LearnPoster (MidiLearner& l) : learner (l) {}
    // Stopped here because once the base destructor runs, this class's handleDeferredWork can no
    // longer be reached.
    ~LearnPoster() override { stopDeferredWork(); }
    void handleDeferredWork() override { learner.learnOnMessageThread(); }

private:
    MidiLearner& learner;
};

MidiLearner::MidiLearner()
    : entries (std::make_unique<EntryList>()),
      learnPoster (std::make_unique<LearnPoster> (*this))
{
}

MidiLearner::~MidiLearner()
{
    // Goes first, while the list, locks and pendingLearn that its callback uses still exist.
    learnPoster.reset();
    // Turns outstanding weak references null, among them the one a still open learn menu holds.
    masterReference.clear();
}

void MidiLearner::onMidiMatched (float, double) {}
int MidiLearner::getMidiValue() { return 0; }
void MidiLearner::incrementEncoder() {}
void MidiLearner::decrementEncoder() {}

void MidiLearner::setName (const juce::String& newName)
{
    name = newName;

    if (newName.isNotEmpty() && id == "none")
        id = juce::StringPool::getGlobalPool().getPooledString (newName.retainCharacters (idCharacters));
}

void MidiLearner::setId (const juce::String& newId)
{
    // "Cut-off 1" becomes "Cutoff1"; text with no usable character leaves both id and name as they
    // were.
    const auto reduced = newId.retainCharacters (idCharacters);
    if (reduced.isEmpty())
        return;

    id = juce::StringPool::getGlobalPool().getPooledString (reduced);

    if (name.isEmpty())
        setName (newId);
}

// The caller edits the copy and hands it to swapEntries. `extraCapacity` is the number of entries
// it may add, so its push_back calls need no reallocation.
std::unique_ptr<MidiLearner::EntryList> MidiLearner::copyEntries (size_t extraCapacity) const
{
    // Only writers change the size, and they hold writerLock, so the capacity is known
    // before the spin lock is taken: the copy under it never allocates.
    auto copy = std::make_unique<EntryList>();
    copy->reserve ((size_t) numEntries.load() + extraCapacity);

    const juce::SpinLock::ScopedLockType sl (entriesLock);
    copy->assign (entries->begin(), entries->end());
    return copy;
}

void MidiLearner::swapEntries (std::unique_ptr<EntryList>& replacement)
{
    {
        const juce::SpinLock::ScopedLockType sl (entriesLock);
        std::swap (entries, replacement);
        // Set under the lock together with the list; processMidi reads it without the lock to skip
        // blocks when nothing is mapped.
        numEntries = (int) entries->size();
    }
    // `replacement` now holds the old list; its owner frees it outside the lock.
}

void MidiLearner::processMidi (juce::MidiBuffer& in, juce::MidiBuffer&, juce::String device, float currentValue)
{
    if (midiOff)
        return;

    // Taken anew each block, so a fine controller builds on the owner's present value, not on an
    // older match.
    lastValue = currentValue;

    if (in.isEmpty() || (! armed && numEntries.load() == 0))
        return;

    for (const auto metadata : in)
    {
        if (! isNoteOrController (metadata))
            continue;
        const auto msg = metadata.getMessage();

        const double time = (double) metadata.samplePosition;

        // The exchange lets one message use up the arming, even when a block holds several. That
        // message is only learned: the `continue` keeps it from also triggering the owner.
        if (armed.exchange (false))
        {
            const float learnedValue = MidiMessageParsed::getLearnedValue (msg);

            {
                // There is a single pending slot, so learning again before the message thread has
                // copied it replaces the first message. It must be filled before the deferred work
                // is requested.
                const juce::SpinLock::ScopedLockType sl (pendingLock);
                pendingLearn.device = device;
                pendingLearn.message = msg;
                pendingLearn.deviceMode = 0;
                pendingLearn.value = learnedValue;
                pendingLearn.lastNormalised = -1.0f;
                pendingLearn.fine = false;
            }

            learnPoster->requestDeferredWork();
            lastMatchTime = time;
            continue;
        }

        const float v = MidiMessageParsed::getNormalizedValue (msg);
        bool matched = false;
        float valueForOwner = v;

        {
            const juce::SpinLock::ScopedLockType sl (entriesLock);

            // Coarse entries get the first pass, so one wins over a fine entry for the same
            // message. Its value goes into lastValue, where a fine message later in the block
            // finds it.
            for (auto& entry : *entries)
            {
                if (! entry.fine && entry.acceptsDevice (device) && entry.isEqualTo (msg))
                {
                    entry.lastNormalised = v;
                    lastValue = v;
                    matched = true;
                    break;
                }
            }

            if (! matched)
            {
                for (auto& entry : *entries)
                {
                    if (entry.acceptsDevice (device) && entry.isEqualTo (msg))
                    {
                        // With lastValue 0.5 the coarse step is 63/127, about 0.4961. A fine value
                        // of 64/127 adds 0.504/127, about 0.0040, which gives 0.5000.
                        entry.lastNormalised = v;
                        // A fine controller refines the coarse step of the last value.
                        valueForOwner = v / 127.0f + (lastValue - std::fmod (lastValue, 1.0f / 127.0f));
                        matched = true;
                        break;
                    }
                }
            }
        }

        // Called outside the lock: the owner may read the map (momentary triggers).
        if (matched)
        {
            onMidiMatched (valueForOwner, time);
            lastMatchTime = time;
        }
    }
}

void MidiLearner::learnOnMessageThread()
{
    MidiMessageParsed learned;
    {
        // Only the copy is made under the spin lock; mapping allocates and would keep the audio
        // thread waiting.
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        learned = pendingLearn;
    }

    mapMidiCommand (learned);
    MessageWindows::show ("Mapped " + learned.device + learned.message.getDescription());
}

void MidiLearner::mapNextMidi()
{
    armed = true;
    MessageWindows::show (" Waiting for Midi ");
    sendChangeMessage();
}

juce::ValueTree MidiLearner::getMapNode()
{
    auto idNode = settings.getOrCreateChildWithName (id, nullptr);
    return idNode.getOrCreateChildWithName ("midiMap", nullptr);
}

void MidiLearner::clearMap()
{
    const juce::ScopedLock wl (writerLock);

    auto empty = std::make_unique<EntryList>();
    swapEntries (empty);
    devices.clear();
    getMapNode().removeAllChildren (nullptr);
    armed = false;
}

void MidiLearner::mapMidiCommand (const MidiMessageParsed& parsed)
{
    {
        const juce::ScopedLock wl (writerLock);

        auto updated = copyEntries (1);
        updated->push_back (parsed);
        swapEntries (updated);

        armed = false;
        devices.addIfNotAlreadyThere (parsed.device);

        // The tree inserts at the front while the list appends: after learning A and then B, B is
        // list entry 1 but child 0. setMessageFine converts between the two.
        getMapNode().addChild (parsed.toMapEntry(), 0, nullptr);
    }

    sendChangeMessage();
}

bool MidiLearner::isLegalId (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly (idCharacters + "-:#@$%");
}

void MidiLearner::loadMap (juce::ValueTree tree)
{
    if (! isLegalId (id) || ! tree.isValid())
        return;

    const juce::ScopedLock wl (writerLock);

    settings = tree;
    auto mapNode = getMapNode();

    // Entries already in the list stay, and the stored ones are added after them.
    auto updated = copyEntries ((size_t) mapNode.getNumChildren());

    for (const auto& child : mapNode)
    {
        auto parsed = MidiMessageParsed::fromMapEntry (child);

        // Velocity and controller value do not count: note 60 stored at velocities 64 and 100 from
        // one device loads once. Checking against `updated` also finds repeats within the tree
        // itself.
        const bool duplicate = std::any_of (updated->begin(), updated->end(), [&] (const MidiMessageParsed& existing) {
            return existing.isEqualTo (parsed.message) && (existing.device.isEmpty() || existing.device == parsed.device);
        });

        if (duplicate)
            continue;

        updated->push_back (parsed);
        devices.addIfNotAlreadyThere (parsed.device);
    }

    swapEntries (updated);
}

MidiMessageParsed MidiLearner::getMessage (int index) const
{
    const juce::SpinLock::ScopedLockType sl (entriesLock);
    if (juce::isPositiveAndBelow (index, (int) entries->size()))
        return (*entries)[(size_t) index];
    return {};
}

std::vector<MidiMessageParsed> MidiLearner::getMessages() const
{
    return *copyEntries (0);
}

void MidiLearner::setMessageFine (int index, bool isFine)
{
    const juce::ScopedLock wl (writerLock);

    // The index is checked against a copy made under writerLock, so no other writer can shift the
    // entries before the swap.
    auto updated = copyEntries (0);
    if (! juce::isPositiveAndBelow (index, (int) updated->size()))
        return;

    (*updated)[(size_t) index].fine = isFine;
    swapEntries (updated);

    // The stored map lists the newest entry first.
    auto entryNode = getMapNode().getChild (numEntries.load() - 1 - index);
    if (entryNode.isValid())
        entryNode.setProperty ("fine", isFine, nullptr);
}

bool MidiLearner::anyEntryLastValueIs (float normalised) const noexcept
{
    // An entry that has not matched yet holds -1 and so equals no value in 0..1; a note's release
    // leaves 0.
    const juce::SpinLock::ScopedLockType sl (entriesLock);
    return std::any_of (entries->begin(), entries->end(), [normalised] (const MidiMessageParsed& e) { return e.lastNormalised == normalised; });
}

juce::PopupMenu MidiLearner::buildLearnMenu (std::optional<juce::Colour> learnedColour, int firstMessageId) const
{
    juce::PopupMenu menu;
    menu.addItem (221, "Add Midi Trigger");
    menu.addItem (222, "Clear Shortcuts");

    const auto learned = getMessages();
    if (! learned.empty())
    {
        menu.addSectionHeader ("Mapped:");
        // Item ids keep the list index although the order is reversed: three entries with base 3
        // appear as 5, 4, 3.
        for (int i = (int) learned.size(); --i >= 0;)
        {
            const auto text = learned[(size_t) i].message.getDescription();
            if (learnedColour.has_value())
                menu.addColouredItem (i + firstMessageId, text, *learnedColour);
            else
                menu.addItem (i + firstMessageId, text);
        }
    }

    return menu;
}

juce::PopupMenu MidiLearner::getMidiLearnMenu (int firstMessageId) const
{
    return buildLearnMenu (std::nullopt, firstMessageId);
}

bool MidiLearner::displayMenuIfAppropriate (juce::Component* target, juce::ModifierKeys mods)
{
    if (armed)
    {
        MessageWindows::show (" Waiting for Midi ");
        sendChangeMessage();
        return true;
    }

    if (! (mods.isRightButtonDown() || mods.isCtrlDown()))
        return false;

    auto menu = buildLearnMenu (juce::Colours::green, 3);

    // The menu is asynchronous and may outlast the learner; myMenuCallback then gets null and does
    // nothing.
    juce::WeakReference<MidiLearner> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [safeThis] (int result) { myMenuCallback (result, safeThis.get()); });
    return true;
}

void MidiLearner::myMenuCallback (int result, MidiLearner* learner)
{
    if (learner == nullptr)
        return;

    if (result == 221)
        learner->mapNextMidi();
    else if (result == 222)
        learner->clearMap();
}
