// The web client: reading a large answer, queue throughput against the stand-in service, and a
// large download against the curl command.
#include "../tests/online/StandInServer.h"
#include "online/API_Adaptor.h"
#include "online/JsonToJuceReader.h"

#include <benchmark/benchmark.h>

namespace
{
/** About 1 MB: an answer listing 5000 presets. */
juce::String presetListAnswer()
{
    juce::String json ("{\"pagination\": {\"page\": 1, \"pages\": 40}, \"presets\": [");
    for (int i = 0; i < 5000; ++i)
        json << (i > 0 ? "," : "") << "{\"id\": " << i << ", \"name\": \"Warm Pad " << i
             << "\", \"product_name\": \"Varnock\", \"user_name\": \"someone\", \"bpm\": 120.5, \"likes\": 17, \"is_public\": true, "
                "\"description\": \"A soft evolving pad with slow attack and long tail for ambient textures\", \"tags\": [\"pad\", \"ambient\"]}";
    return json + "]}";
}

// Sets the floor for BM_JsonToJuceReader, which reads the same text: the gap between their byte
// rates is what building the ValueTree adds. The text is made before the loop, so its construction
// is not timed.
void BM_JsonParseAlone (benchmark::State& state)
{
    const auto json = presetListAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::JSON::parse (json));
    state.SetBytesProcessed ((int64_t) state.iterations() * json.getNumBytesAsUTF8());
}
BENCHMARK (BM_JsonParseAlone)->Unit (benchmark::kMillisecond);

void BM_JsonToJuceReader (benchmark::State& state)
{
    const auto json = presetListAnswer();
    for (auto _ : state)
    {
        // A new tree for each pass, so none starts with what an earlier pass read.
        juce::ValueTree tree ("response");
        benchmark::DoNotOptimize (JsonToJuceReader().ReadJsonSynchronous (json, tree));
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * json.getNumBytesAsUTF8());
}
BENCHMARK (BM_JsonToJuceReader)->Unit (benchmark::kMillisecond);

// Each pass queues 50 requests on a new client, then runs the message loop until the listener has
// counted 50 responses. Making and destroying the client is part of the measured time.
void BM_QueuedRequestsPerSecond (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    testing_helpers::StandInServer server;
    server.answerJson ("presets/get_pack/", R"({"plugin": "Varnock"})");
    constexpr int batch = 50;

    for (auto _ : state)
    {
        API_Adaptor client;
        int answered = 0;
        // Declared after the client and so destroyed before it, which lets the destructor
        // unregister from a client that still exists.
        struct Counter : juce::ChangeListener
        {
            API_Adaptor& c;
            int& n;
            Counter (API_Adaptor& client, int& count) : c (client), n (count) { c.addChangeListener (this); }
            ~Counter() override { c.removeChangeListener (this); }
            void changeListenerCallback (juce::ChangeBroadcaster*) override
            {
                // Iterates over a copy, because removeResponse is called on the client while the
                // loop runs. Change messages can merge, so one callback may find several
                // responses: it adds the number found, and removing them keeps the next callback
                // from counting them again.
                const auto stored = c.responses;
                for (const auto& r : stored)
                    c.removeResponse (r);
                n += stored.size();
            }
        } counter (client, answered);
        for (int i = 0; i < batch; ++i)
            client.getPresetPackInfo (i);
        // Change callbacks arrive through the message loop, so sleeping here instead would leave
        // the count at 0.
        while (answered < batch)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // The rate divides by wall-clock time because of UseRealTime: 10 passes in 2 s would give 500
    // / 2 = 250 requests/s.
    state.counters["requests/s"] = benchmark::Counter ((double) state.iterations() * batch, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_QueuedRequestsPerSecond)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Download50MB (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    testing_helpers::StandInServer server;
    juce::MemoryBlock body (50 * 1024 * 1024, true);
    server.answer ("big.bin", 200, body);
    const auto folder = juce::File::createTempFile ("bench");
    folder.createDirectory();
    const auto target = folder.getChildFile ("big.bin");
    const auto curlTarget = folder.getChildFile ("curl.bin");

    double clientSeconds = 0.0, curlSeconds = 0.0;
    for (auto _ : state)
    {
        // The wait below takes the file's existence as a sign of progress, so a copy from the
        // previous pass must be gone first.
        target.deleteFile();
        auto start = juce::Time::getMillisecondCounterHiRes();
        {
            API_Adaptor client;
            client.addDownload (juce::URL (server.address ("big.bin")), target);
            // A missing file covers the time before anything is written, isDownloading() the time
            // after.
            while (! target.existsAsFile() || client.isDownloading())
                juce::Thread::sleep (1);
        }
        clientSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        // Curl runs outside the benchmark's own timing and is measured by the separate clock,
        // which includes launching the process.
        state.PauseTiming();
        start = juce::Time::getMillisecondCounterHiRes();
        juce::ChildProcess curl;
        curl.start (juce::StringArray { "curl", "-s", "-o", curlTarget.getFullPathName(), server.address ("big.bin") });
        curl.waitForProcessToFinish (60000);
        curlSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.ResumeTiming();
    }
    state.counters["client_s"] = clientSeconds / (double) state.iterations();
    state.counters["curl_s"] = curlSeconds / (double) state.iterations();
    // Above 1 the client is slower than curl: 0.3 s against 0.2 s gives 1.5.
    state.counters["ratio"] = clientSeconds / curlSeconds;
    folder.deleteRecursively();
}
BENCHMARK (BM_Download50MB)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
}   // namespace
