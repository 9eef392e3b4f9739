/*
 * Tests the web client against a local server that gives canned replies by path and records the
 * requests it gets. A request is either queued, sent by a worker and answered through a change
 * message, or made at once, with the answer returned to the caller. Tests of the queue pump the
 * message loop while they wait, because change messages are delivered there, and then compare the
 * server's record with what the listener got. The server is declared before the clients, so as a
 * local it is destroyed after them.
 */
#include "OnlineTestHelpers.h"
#include "StandInServer.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>
#include <iostream>

using testing_helpers::ClientListener;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::SignedInAs;
using testing_helpers::StandInServer;

namespace
{
/** Keeps the worker busy on a slow path, so what is queued next waits. */
void occupyWorker (StandInServer& server, API_Adaptor& client, int delayMs)
{
    StandInServer::Reply slow;
    slow.delayMs = delayMs;
    slow.body = juce::MemoryBlock ("{}", 2);
    server.answer ("slow/", slow);
    client.addRequest (API_Adaptor::endpoint ("slow/"), API_Adaptor::post, {});
    // Waits for the request to reach the server, not just for it to be queued. Only then is the
    // worker surely inside the slow call, and what the caller adds next stays in the queue for the
    // rest of the delay.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("slow/").empty(); }));
}
}   // namespace

TEST (API_Adaptor, QueuedRequestsArriveOnceEachAndInOrder)
{
    StandInServer server;
    server.answerJson ("a/", R"({"which": "a"})");
    server.answerJson ("b/", R"({"which": "b"})");

    API_Adaptor client;
    ClientListener listener (client);
    // The 300 ms must outlast the three calls below. If the worker were free, it could take the
    // first request before its twin was added, and both would be sent.
    occupyWorker (server, client, 300);

    const auto a = API_Adaptor::endpoint ("a/").withParameter ("id", "1");
    client.addRequest (a, API_Adaptor::post, {});
    // Equal to the request still waiting, so it must be dropped.
    client.addRequest (a, API_Adaptor::post, {});
    client.addRequest (API_Adaptor::endpoint ("b/"), API_Adaptor::post, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("b/").size() == 1; }));
    runMessageLoopFor (200);

    EXPECT_EQ (server.requestsTo ("a/").size(), 1u);
    const auto all = server.allRequests();
    // The three are slow/, a/ and b/, so index 0 is the request that kept the worker busy.
    ASSERT_EQ (all.size(), 3u);
    EXPECT_EQ (all[1].path, "/a/");
    EXPECT_EQ (all[2].path, "/b/");

    // Once taken, the same request may be queued again.
    client.addRequest (a, API_Adaptor::post, {});
    // The server's record still holds the first a/, so the repeat makes two.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("a/").size() == 2; }));
}

TEST (API_Adaptor, AQueuedCallReturnsAtOnceAndItsAnswerComesByOneChangeMessage)
{
    StandInServer server;
    server.answerJson ("presets/get_pack/", R"({"plugin": "Varnock"})");

    API_Adaptor client;
    ClientListener listener (client);
    // With false the call is only queued, so what it returns is an empty answer. The loop has not
    // run yet either, so the listener cannot have heard anything.
    const auto answer = client.makeAPICall (API_Adaptor::endpoint ("presets/get_pack/"), false);
    EXPECT_TRUE (answer.text.isEmpty());
    EXPECT_EQ (answer.tree.getNumProperties(), 0);
    EXPECT_EQ (listener.messages, 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.messages > 0; }));
    // Waiting for the first message alone would miss a second one; the extra time lets it show.
    runMessageLoopFor (300);
    EXPECT_EQ (listener.messages, 1);
    ASSERT_EQ (listener.answers.size(), 1u);
    EXPECT_EQ (listener.answers[0].tree["plugin"].toString(), "Varnock");

    // At once: stored, announced and returned, whatever else the store holds.
    const auto now = client.makeAPICall (API_Adaptor::endpoint ("presets/get_pack/"), true);
    EXPECT_EQ (now.tree["plugin"].toString(), "Varnock");
    // A newer answer from another endpoint: the lookup below must go by endpoint and not just
    // return the latest one stored.
    client.saveResponse (API_Adaptor::endpoint ("later/"), "{}");
    EXPECT_EQ (client.getMostRecentResponseOfType (API_Adaptor::endpoint ("presets/get_pack/")).tree["plugin"].toString(), "Varnock");
}

TEST (API_Adaptor, AnswersThatAreNoAnswersAreStoredWithoutKeys)
{
    StandInServer server;
    StandInServer::Reply cut;
    // The five bytes stop after the colon, so even the part that arrives is not valid JSON.
    cut.body = juce::MemoryBlock ("{\"a\":", 5);
    cut.missingBytes = 100;
    server.answer ("cut/", cut);
    server.answer ("empty/", 200, {});
    server.answer ("html/", 502, juce::MemoryBlock ("<html>bad</html>", 16));
    server.answerJson ("json/", R"({"ok": 1})");

    API_Adaptor client;
    struct Case
    {
        const char* path;
        bool hasKey;
    };
    for (const auto& c : { Case { "cut/", false }, Case { "empty/", false }, Case { "html/", false }, Case { "json/", true } })
    {
        const auto answer = client.makeAPICall (API_Adaptor::endpoint (c.path), true);
        EXPECT_EQ (answer.tree.getNumProperties() > 0, c.hasKey) << c.path;
        // A failed request still gives a valid tree, just one without properties, so a caller
        // tells failure by the missing keys.
        EXPECT_TRUE (answer.tree.isValid()) << c.path;
    }

    // The root is static, so this also affects the client built above. The URLs below are complete
    // and their server is running, which leaves the empty root as the only reason for not sending.
    API_Adaptor::setRootAddress ({});
    EXPECT_TRUE (client.makeAPICall (juce::URL (server.address ("json/")), true).text.isEmpty());
    client.addRequest (juce::URL (server.address ("json/")), API_Adaptor::post, {});
    runMessageLoopFor (200);
    // The one request is the json/ case from the loop above.
    EXPECT_EQ (server.requestsTo ("json/").size(), 1u) << "an empty root sends nothing";
}

TEST (API_Adaptor, ALongRequestIsFlaggedWhileItRuns)
{
    StandInServer server;
    StandInServer::Reply slow;
    // Long enough for the polling below to catch the flag while it is set.
    slow.delayMs = 400;
    slow.body = juce::MemoryBlock ("{\"done\": 1}", 11);
    server.answer ("long/", slow);

    API_Adaptor client;
    ClientListener listener (client);
    client.addRequest (API_Adaptor::endpoint ("long/"), API_Adaptor::longPost, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.longRequestActive.load(); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); }));
    // The flag must already be down when the listener has the answer, so a listener never finds a
    // finished request still marked as running.
    EXPECT_FALSE (client.longRequestActive.load());
    EXPECT_EQ ((int) listener.answers[0].tree["done"], 1);
}

TEST (API_Adaptor, StoppingNeverWaitsOnAHangingServer)
{
    StandInServer server;
    StandInServer::Reply hang;
    hang.hang = true;
    server.answer ("hang/", hang);
    server.answerJson ("pack/search/", R"({"packs": {}})");

    struct Case
    {
        bool destroy;
    };
    // Two ways to interrupt a request that gets no reply: destroying the client, and starting a
    // search on it.
    for (const auto& c : { Case { true }, Case { false } })
    {
        auto client = std::make_unique<API_Adaptor>();
        ClientListener listener (*client);
        // Both rounds share one server, so the second starts with a request already on record and
        // must wait for one more than that.
        const auto before = server.requestsTo ("hang/").size();
        client->addRequest (API_Adaptor::endpoint ("hang/"), API_Adaptor::post, {});
        ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("hang/").size() > before; }));

        // The clock starts only once the request is with the server, so the limit measures how
        // long stopping takes.
        const auto start = juce::Time::getMillisecondCounter();
        if (c.destroy)
        {
            client.reset();
            EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
            continue;
        }

        SearchParameters packs;
        packs.searchType = SearchParameters::packs;
        client->refreshSearch (packs, false);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
        // The cut request leaves no answer; the search that replaced it does.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); }));
        // Being first in the list, the search answer also shows that the cut request announced
        // nothing.
        EXPECT_TRUE (listener.answers[0].isAnswerTo ("pack/search/"));
        client->removeChangeListener (&listener);
        client.reset();
    }
}

TEST (API_Adaptor, ASelfDeletingClientSendsItsRequestAndGoes)
{
    StandInServer server;
    server.answerJson ("usage/start_session/", "{}");
    // Nobody owns this client: it deletes itself after its request, and the weak reference turning
    // null is the sign of it.
    juce::WeakReference<API_Adaptor> client (new API_Adaptor_Deleting());
    client->addRequest (API_Adaptor::endpoint ("usage/start_session/"), API_Adaptor::post, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.get() == nullptr; }));
    EXPECT_EQ (server.requestsTo ("usage/start_session/").size(), 1u);
}

TEST (API_Adaptor, ACrashLogIsSentOnceByTheFirstClientThenDeleted)
{
    StandInServer server;
    server.answerJson ("crashlogs/report_crash/", "{}");
    const auto log = appDir.getChildFile ("crashLog");
    ASSERT_TRUE (log.getParentDirectory().createDirectory());
    // 9 + 2 bytes for the first line and 7 + 2 for the second make the 20 bytes expected of the
    // upload below.
    ASSERT_TRUE (log.replaceWithText ("Signal 11\r\nframe 0\r\n"));

    // With nobody signed in, the report must carry the placeholder address instead of a user's.
    const SignedInAs nobody ({});
    // Both clients are built while the log exists, yet only one may send it.
    API_Adaptor first, second;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! log.exists(); }));
    // The log is gone by now; this leaves time for a second report to arrive.
    runMessageLoopFor (200);

    const auto sent = server.requestsTo ("crashlogs/report_crash/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "POST");
    EXPECT_EQ (sent[0].fieldList(), "product_name=Varnock&version=9.07&OS=Linux (64)&user_email=" + MySharedData::noAccountEmail);
    ASSERT_EQ (sent[0].files.size(), 1u);
    EXPECT_EQ (sent[0].files[0].name, "crash_file");
    EXPECT_EQ (sent[0].files[0].type, "text/plain");
    EXPECT_EQ (sent[0].files[0].size, 20);
    // The flag stays set after the upload has finished.
    EXPECT_TRUE (uploadingCrash.load());
}

TEST (API_Adaptor, AFolderNamedCrashLogIsNeverSent)
{
    StandInServer server;
    const auto folder = appDir.getChildFile ("crashLog");
    ASSERT_TRUE (folder.createDirectory());
    {
        API_Adaptor client;
        // Time enough for a client to report a crash, if it took the folder for a log.
        runMessageLoopFor (300);
    }
    EXPECT_TRUE (server.requestsTo ("crashlogs/report_crash/").empty());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (uploadingCrash.load());
    // Removes the folder so that later tests do not find it in place of a log.
    folder.deleteRecursively();
}

TEST (API_Adaptor, AnAnswerOverTheSizeLimitIsAFailedRequestReadNoFurther)
{
    struct Case
    {
        const char* what;
        juce::int64 padding;   // blanks after a valid answer, which JSON readers skip
        bool undeclared;
        bool answered;
    };
    // The sizes lie well to either side of the limit: 1 << 20 is 1,048,576 bytes and 100 << 20 is
    // 104,857,600. The last case declares no length, so the reader can notice the excess only
    // while reading.
    const Case cases[] = {
        { "1 MB, declared", 1 << 20, false, true },
        { "100 MB, declared", 100 << 20, false, false },
        { "100 MB, length not declared", 100 << 20, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new server and client for each case, so no answer stored by an earlier one can be
        // mistaken for this one's.
        StandInServer server;
        StandInServer::Reply reply;
        const juce::String json (R"({"name": "Ada"})");
        reply.body = juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8());
        reply.paddingBytes = c.padding;
        reply.undeclaredLength = c.undeclared;
        server.answer ("registration/get_user_info/", reply);

        API_Adaptor client;
        // Started after the client is built and stopped before printing, so the growth is that of
        // the call.
        testing_helpers::PeakMemoryProbe memory;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto tree = client.get_TW_UserInfo ("ada@example.com", true);
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;
        memory.stop();

        std::cout << "[ figures  ] " << c.what << ": peak memory growth " << memory.peakGrowthBytes()
                  << " bytes, " << tookMs << " ms\n";
        // The JSON is complete before the blanks begin, so a reader that cut the body at the limit
        // and parsed the rest would still find "Ada". The empty name shows that the whole answer
        // is discarded.
        EXPECT_EQ (tree["name"].toString(), c.answered ? "Ada" : "");
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        // The sanitizers add shadow memory and keep freed blocks in quarantine, so there the
        // process's memory is not what the reader holds at once.
        EXPECT_LT (memory.peakGrowthBytes(), 48ll << 20) << "the answer is held at most up to the limit";
#endif
    }
}
