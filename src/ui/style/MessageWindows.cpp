#include "ui/style/MessageWindows.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>
#include <cstring>

namespace
{
MessageWindows::Presenter& presenterSlot()
{
    static MessageWindows::Presenter presenter;
    return presenter;
}

/** A bounded many-writer, one-reader ring. Each slot's sequence number says whose turn it is:
    a writer owns a slot from winning the tail until it publishes pos + 1, and the reader owns
    it from seeing pos + 1 until it hands it back as pos + queueSlots. So no slot is read while
    written, and nothing is ever freed: the slots live for the whole process. */
class NoticeRing
{
public:
    NoticeRing()
    {
        for (unsigned i = 0; i < (unsigned) slots.size(); ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (const char* text) noexcept
    {
        auto pos = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = slots[pos % slots.size()];
            const auto seq = slot.sequence.load (std::memory_order_acquire);
            const auto diff = (int) (seq - pos);
            if (diff == 0)
            {
                if (tail.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    copyTruncated (slot.text, text);
                    slot.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = tail.load (std::memory_order_relaxed);
            }
        }
    }

    /** Message thread only (the single reader). */
    bool pop (char* out) noexcept
    {
        auto& slot = slots[head % slots.size()];
        if (slot.sequence.load (std::memory_order_acquire) != head + 1)
            return false;
        std::memcpy (out, slot.text, sizeof (slot.text));
        slot.sequence.store (head + (unsigned) slots.size(), std::memory_order_release);
        ++head;
        return true;
    }

private:
    static void copyTruncated (char* dest, const char* src) noexcept
    {
        size_t n = src != nullptr ? std::strlen (src) : 0;
        if (n >= (size_t) MessageWindows::maxTextBytes)
        {
            n = (size_t) MessageWindows::maxTextBytes - 1;
            // Never cut a character in half: back up over UTF-8 continuation bytes.
            while (n > 0 && (((unsigned char) src[n]) & 0xc0) == 0x80)
                --n;
        }
        if (n > 0)
            std::memcpy (dest, src, n);
        dest[n] = 0;
    }

    struct Slot
    {
        std::atomic<unsigned> sequence { 0 };
        char text[MessageWindows::maxTextBytes] {};
    };

    std::array<Slot, MessageWindows::queueSlots> slots;
    std::atomic<unsigned> tail { 0 };
    unsigned head = 0;
};

NoticeRing& ring()
{
    static NoticeRing r;
    return r;
}

/** Polls the ring from the message thread. Made there, never by a writer; a writer only raises
    the flag of the instance that exists. It goes at shut-down, after the audio has stopped. */
class NoticeDrain : public DeferredNotifier::Client,
                    public juce::DeletedAtShutdown
{
public:
    ~NoticeDrain() override
    {
        stopDeferredWork();
        clearSingletonInstance();
    }

    void handleDeferredWork() override { MessageWindows::deliverPending(); }

    JUCE_DECLARE_SINGLETON (NoticeDrain, false)
};

JUCE_IMPLEMENT_SINGLETON (NoticeDrain)

void present (const juce::String& text)
{
    if (auto& presenter = presenterSlot())
        presenter (text);
    else
        DBG ("Message window: " << text);
}
}   // namespace

void MessageWindows::setPresenter (Presenter presenter)
{
    // A host may build the first instance on a thread of its own, holding the message thread's
    // lock, so that nothing on the message thread reads the slot meanwhile.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    presenterSlot() = std::move (presenter);
    // Both made here, so that no real-time thread is the first to reach either.
    ring();
    NoticeDrain::getInstance();
}

bool MessageWindows::show (const juce::String& text)
{
    // A juce::String is UTF-8 inside, so this hands over its own bytes without a copy.
    return show (text.toRawUTF8());
}

bool MessageWindows::show (const char* utf8Text) noexcept
{
    if (! DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        const bool queued = ring().push (utf8Text);
        if (auto* drain = NoticeDrain::getInstanceWithoutCreating())
            drain->requestDeferredWork();
        return queued;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    // Earlier notices from other threads come first.
    NoticeDrain::getInstance();
    deliverPending();
    present (juce::String::fromUTF8 (utf8Text != nullptr ? utf8Text : ""));
    return true;
}

void MessageWindows::deliverPending()
{
    JUCE_ASSERT_MESSAGE_THREAD
    char text[maxTextBytes];
    while (ring().pop (text))
        present (juce::String::fromUTF8 (text));
}

void displayMessageWindow (const juce::String& text)
{
    MessageWindows::show (text);
}
