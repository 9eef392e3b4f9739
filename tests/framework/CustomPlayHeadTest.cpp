#include "framework/CustomPlayHead.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <thread>

using testing_helpers::FakePlayHead;

TEST (CustomPlayHead, StartsAt120Bpm4_4Playing)
{
    CustomPlayHead head;
    const auto pos = *head.getPosition();
    EXPECT_EQ (*pos.getBpm(), 120.0);
    EXPECT_EQ (pos.getTimeSignature()->numerator, 4);
    EXPECT_EQ (pos.getTimeSignature()->denominator, 4);
    EXPECT_EQ (*pos.getPpqPosition(), 0.0);
    EXPECT_TRUE (pos.getIsPlaying());
    EXPECT_FALSE (pos.getTimeInSamples().hasValue());
    EXPECT_FALSE (pos.getTimeInSeconds().hasValue());
}

TEST (CustomPlayHead, MoveMarkersAdvancesAtStoredTempo)
{
    struct Case
    {
        double bpm;
        int samples;
        float rate;
        double beats;
    };
    const Case cases[] = { { 120.0, 44100, 44100.0f, 2.0 }, { 90.0, 48000, 48000.0f, 1.5 }, { 120.0, 512, 48000.0f, 512.0 / 24000.0 } };

    for (const auto& c : cases)
    {
        CustomPlayHead head;
        auto start = head.getPositionInfo();
        start.setBpm (c.bpm);
        head.setPositionInfo (start);
        head.moveMarkers (c.samples, c.rate);
        const auto pos = *head.getPosition();
        EXPECT_NEAR (*pos.getPpqPosition(), c.beats, 1.0e-5) << c.bpm;
        EXPECT_EQ (*pos.getTimeInSamples(), c.samples);
        EXPECT_NEAR (*pos.getTimeInSeconds(), c.samples / (double) c.rate, 1.0e-6);

        head.moveMarkers (c.samples, c.rate);
        EXPECT_NEAR (*head.getPosition()->getPpqPosition(), 2.0 * c.beats, 1.0e-5);
        EXPECT_EQ (head.getLastPpqPosition(), *pos.getPpqPosition());
    }
}

TEST (CustomPlayHead, MoveMarkersWithZeroRateNeverDivides)
{
    CustomPlayHead head;
    head.moveMarkers (512, 0.0f);
    const auto pos = *head.getPosition();
    EXPECT_FALSE (pos.getTimeInSeconds().hasValue());
    EXPECT_TRUE (std::isfinite (*pos.getPpqPosition()));
}

TEST (CustomPlayHead, UpdateFromNullOrSilentHostChangesNothing)
{
    CustomPlayHead head;
    auto start = head.getPositionInfo();
    start.setBpm (97.0);
    head.setPositionInfo (start);
    head.updateFromDAW (nullptr);

    FakePlayHead silent;
    silent.hasPosition = false;
    head.updateFromDAW (&silent);

    EXPECT_EQ (*head.getPosition()->getBpm(), 97.0);
    EXPECT_TRUE (head.getPosition()->getIsPlaying());
}

TEST (CustomPlayHead, UpdateFromDawCopiesTransportAndKeepsFallbacks)
{
    CustomPlayHead head;
    FakePlayHead host;
    host.bpm = 133.0;
    host.numerator = 7;
    host.denominator = 8;
    host.ppqPosition = 10.5;
    host.ppqPositionOfLastBarStart = 7.0;
    host.playing = false;
    host.recording = true;
    head.updateFromDAW (&host);

    auto pos = *head.getPosition();
    EXPECT_EQ (*pos.getBpm(), 133.0);
    EXPECT_EQ (pos.getTimeSignature()->numerator, 7);
    EXPECT_EQ (*pos.getPpqPosition(), 10.5);
    EXPECT_EQ (*pos.getPpqPositionOfLastBarStart(), 7.0);
    EXPECT_FALSE (pos.getIsPlaying());
    EXPECT_TRUE (pos.getIsRecording());

    // A host that stops giving tempo and position leaves the last ones in place.
    host.givesTempo = host.givesPpq = host.givesTimeSignature = false;
    head.updateFromDAW (&host);
    pos = *head.getPosition();
    EXPECT_EQ (*pos.getBpm(), 133.0);
    EXPECT_EQ (*pos.getPpqPosition(), 10.5);
    EXPECT_EQ (*pos.getPpqPositionOfLastBarStart(), 0.0);
    EXPECT_EQ (pos.getTimeSignature()->numerator, 7);

    head.moveMarkers (100, 48000.0f);
    EXPECT_TRUE (head.getPosition()->getIsPlaying());
}

// Two instances in one host write the shared transport from two audio threads while modulators
// read it: every read must be one whole write, never tempo from one and position from another.
TEST (CustomPlayHead, ReadersNeverSeeAHalfWrittenTransport)
{
    CustomPlayHead head;
    std::atomic<bool> stop { false };

    auto writer = [&] (double bpm) {
        FakePlayHead host;
        host.bpm = bpm;
        host.numerator = (int) bpm;
        for (int i = 0; ! stop.load(); ++i)
        {
            host.ppqPosition = bpm * 1000.0 + (double) (i % 1000);
            host.ppqPositionOfLastBarStart = host.ppqPosition;
            head.updateFromDAW (&host);
        }
    };
    std::thread a (writer, 90.0), b (writer, 150.0);

    int torn = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const auto pos = head.getPositionInfo();
        const double bpm = pos.getBpm().orFallback (0.0);
        if (bpm == 120.0)
            continue;   // no write published yet
        const double ppq = pos.getPpqPosition().orFallback (-1.0);
        if (pos.getTimeSignature()->numerator != (int) bpm || ppq < bpm * 1000.0 || ppq >= bpm * 1000.0 + 1000.0
            || pos.getPpqPositionOfLastBarStart().orFallback (-1.0) != ppq)
            ++torn;
    }

    stop = true;
    a.join();
    b.join();
    EXPECT_EQ (torn, 0);
}

// A host block longer than an instance was prepared for is processed in pieces, and every
// piece gets the host's one position: each must see it advanced by its own offset, whichever
// instances share the play head, and the host's next block must continue the timeline.
TEST (CustomPlayHead, EachPieceOfAHostBlockSeesTheHostsPositionAtItsOffset)
{
    constexpr double rate = 48000.0;
    struct Case { int instances, hostBlock, piece; };
    for (const auto& c : { Case { 1, 2048, 512 }, Case { 2, 4096, 512 }, Case { 3, 1000, 512 }, Case { 2, 700, 1024 } })
    {
        CustomPlayHead head;
        FakePlayHead host;
        host.bpm = 133.0;
        host.ppqPosition = 63.0;
        host.ppqPositionOfLastBarStart = 60.0;
        host.timeInSamples = 77;
        const auto jumpsBefore = head.getJumpCount();
        int instance[3] {};
        for (int b = 0; b < 6; ++b)
        {
            for (int k = 0; k < c.instances; ++k)
                for (int offset = 0; offset < c.hostBlock; offset += c.piece)
                {
                    head.updateFromDAW (&host, juce::jmin (c.piece, c.hostBlock - offset), rate, offset, &instance[k]);
                    const auto at = host.ppqPosition + offset / rate * host.bpm / 60.0;
                    ASSERT_NEAR (head.getBlockStartPpq(), at, 1.0e-9) << c.instances << " instances, block " << b << ", piece at " << offset;
                    const auto pos = head.getPositionInfo();
                    ASSERT_NEAR (*pos.getPpqPosition(), at, 1.0e-9);
                    ASSERT_EQ (*pos.getTimeInSamples(), host.timeInSamples + offset);
                    ASSERT_EQ (*pos.getPpqPositionOfLastBarStart(), std::floor (at / 4.0) * 4.0) << at;
                }
            host.advance (c.hostBlock, rate);
        }
        // Only the start was a jump: every later block continued the one timeline.
        EXPECT_EQ (head.getJumpCount(), jumpsBefore + 1) << c.instances << " instances of " << c.hostBlock;
    }
}

// A host with no beat position (none at all, JUCE's standalone device counting samples only,
// a tempo alone, a time that stands still) leaves the product on its own clock: it moves once
// per host block, at the host's tempo where it gives one, however many instances call and in
// however many pieces.
TEST (CustomPlayHead, WithoutABeatPositionItsOwnClockMovesOncePerBlock)
{
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 2048, piece = 512, blocks = 10;
    enum Host { none, noPosition, deviceTime, tempoOnly, timeStandingStill };
    for (const auto kind : { none, noPosition, deviceTime, tempoOnly, timeStandingStill })
        for (const int instances : { 1, 2 })
        {
            CustomPlayHead head;
            FakePlayHead host;
            host.hasPosition = kind != noPosition;
            host.givesPpq = false;
            host.givesTempo = kind == tempoOnly;
            host.givesTimeSignature = false;
            host.playing = false;
            host.bpm = 90.0;
            const double bpm = kind == tempoOnly ? 90.0 : 120.0;
            int instance[2] {};
            for (int b = 0; b < blocks; ++b)
            {
                for (int k = 0; k < instances; ++k)
                    for (int offset = 0; offset < hostBlock; offset += piece)
                    {
                        head.updateFromDAW (kind == none ? nullptr : &host, piece, rate, offset, &instance[k]);
                        const double at = (b * hostBlock + offset) / rate * bpm / 60.0;
                        ASSERT_NEAR (head.getBlockStartPpq(), at, 1.0e-9) << kind << ", " << instances << " instances, block " << b;
                        const auto pos = head.getPositionInfo();
                        ASSERT_TRUE (pos.getIsPlaying());
                        ASSERT_EQ (*pos.getBpm(), bpm);
                    }
                if (kind != timeStandingStill)
                    host.timeInSamples += hostBlock;
            }
        }
}
