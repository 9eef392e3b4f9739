/*
 * Runs API_Adaptor against a local HTTP server and checks what it puts on the wire and what it
 * hands back. A table of calls is played one at a time, each with a client of its own, and the one
 * request it causes is compared by path and by field order, or silence is confirmed. The later
 * tests cover calls that return their answer directly, preset and clip uploads, and paging through
 * search results. The signed-in account in userData and the root address are shared by the whole
 * process, so a server has to exist before a client sends and every row sets its account first.
 */
#include "OnlineTestHelpers.h"
#include "StandInServer.h"
#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <unistd.h>

using testing_helpers::ClientListener;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::SignedInAs;
using testing_helpers::StandInServer;

namespace
{
/** A file of the given size that takes no room on disk. */
juce::File sparseFile (const juce::String& name, juce::int64 size)
{
    // The file has to exist before truncate can stretch it. Growing it this way writes no data, so
    // even a 200 MB file is made at once. A failure is reported but the file is still returned.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.create();
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    return file;
}

// One call and what the server must have seen afterwards. A null path turns the check round: the
// call must then cause no request at all.
struct Case
{
    const char* name;
    const char* email;   // signed in with it when not null
    // May make several calls only in rows with a null path, because the other rows demand exactly
    // one new request.
    std::function<void (API_Adaptor&)> send;
    const char* path;   // nullptr: nothing may be sent
    // Written as Request::fieldList() joins them: name=value in sending order, values unescaped.
    // Not looked at when path is null.
    juce::String fields;
};

// Builds parameters of one search kind. The change runs last, so it may override anything, and
// what it leaves alone keeps the SearchParameters defaults.
SearchParameters search (int kind, std::function<void (SearchParameters&)> change = {})
{
    SearchParameters s;
    s.searchType = kind;
    // The default argument is an empty std::function, and calling that would throw.
    if (change)
        change (s);
    return s;
}
}   // namespace

// The fields are compared as one string, so a missing, additional or reordered field fails the
// row. Several rows differ in one input only, to pin down when a field is left out: tempo 79 to 84
// drops both bpm fields from a clip search, 80 to 85.5 sends them, and a pack search sends 79 and
// 84 as they are.
TEST (RequestCatalogue, EachRequestSendsItsFieldsInOrder)
{
    // Its constructor points the root address at itself, so it has to come before the first
    // client.
    StandInServer server;
    // A lambda in the table captures this by reference, which holds because the rows are run
    // inside this function.
    const juce::String noAccount = MySharedData::noAccountEmail;
    const Case cases[] = {
        // Account and profile.
        { "register", nullptr, [] (API_Adaptor&) { API_Adaptor::customerRegistration ("E", "U", "P"); }, "customer/register/", "email=E&password=P&user_name=U" },
        { "user info by id", nullptr, [] (API_Adaptor& c) { c.getUserInfo (7, true); }, "registration/get_user_info/", "user_id=7" },
        { "user info id 0", nullptr, [] (API_Adaptor& c) { c.getUserInfo (0, false); c.getUserInfo (-1, true); }, nullptr, {} },
        { "user info by e-mail", nullptr, [] (API_Adaptor& c) { c.get_TW_UserInfo ("a@b.c", false); }, "registration/get_user_info/", "user_email=a@b.c" },
        { "set user info", "me@x.test",
          [] (API_Adaptor&) {
              // The empty userHeadline is missing from the expected fields, so a property without
              // a value is not sent. The account's e-mail comes first.
              juce::ValueTree changes ("changes");
              changes.setProperty ("name", "Ann", nullptr).setProperty ("userHeadline", "", nullptr);
              API_Adaptor::setUserInfo (changes);
          },
          "registration/set_user_info/", "user_email=me@x.test&name=Ann" },
        { "set user info signed out", nullptr, [] (API_Adaptor&) { API_Adaptor::setUserInfo (juce::ValueTree ("c")); }, "registration/set_user_info/", "user_email=" },
        { "e-mail", nullptr, [] (API_Adaptor&) { API_Adaptor::sendEmail ({}, {}); }, "send_error_email/", "subject=&message=" },
        // Presets, packs and versions.
        { "preset by name", nullptr, [] (API_Adaptor& c) { c.getPreset ("X", "Y", false); }, "presets/get_preset/", "preset_name=Y&product_name=X" },
        { "preset as no account", nullptr, [&] (API_Adaptor& c) { userData.setProperty ("email", noAccount, nullptr); c.getPreset ("X", "Y", false); }, "presets/get_preset/", "preset_name=Y&product_name=X" },
        { "preset signed in", "me@x.test", [] (API_Adaptor& c) { c.getPreset (5, false); }, "presets/get_preset/", "preset_id=5&user_email=me@x.test" },
        { "preset pack by id", nullptr, [] (API_Adaptor& c) { c.getPresetPackInfo (-3); }, "presets/get_pack/", "id=-3" },
        { "preset pack by name", nullptr, [] (API_Adaptor& c) { c.getPresetPackInfo ("P", "K"); }, "presets/get_pack/", "product_name=P&pack_name=K" },
        { "audio pack", nullptr, [] (API_Adaptor& c) { c.getAudioPackInfo (9); }, "clip/get_pack_info/", "id=9" },
        { "versions", nullptr, [] (API_Adaptor& c) { c.getAllCurrentVersions(); }, "updates/get_all_current_versions/", "OS=OSX" },
        // Clips.
        { "clip signed out", nullptr, [] (API_Adaptor& c) { c.getClipInfo (42, false); }, "clip/get_audio_info/", "id=42" },
        { "clip signed in", "me@x.test", [] (API_Adaptor& c) { c.getClipInfo (42, true); }, "clip/get_audio_info/", "id=42&email=me@x.test" },
        { "clip id below 0", nullptr, [] (API_Adaptor& c) { c.getClipInfo (-1, false); c.getClipInfo (-5, true); }, nullptr, {} },
        { "clip id 0", nullptr, [] (API_Adaptor& c) { c.getClipInfo (0, false); }, "clip/get_audio_info/", "id=0" },
        { "clip by name", "", [] (API_Adaptor& c) { c.getClipInfoForFilename (juce::CharPointer_UTF8 ("Drum Loop #3 (\xc3\xa4"
                                                                                                      "b).wav"),
                                                                              false, {}); }, "clip/get_audio_info/", "email=&filename=Drum Loop 3 b.wav" },
        { "clip by name and pack", nullptr, [] (API_Adaptor& c) { c.getClipInfoForFilename ("a.wav", false, "Pk"); }, "clip/get_audio_info/", "pack=Pk&filename=a.wav" },
        { "clip by empty name", nullptr, [] (API_Adaptor& c) { c.getClipInfoForFilename ({}, true, "Pk"); }, nullptr, {} },
        // Searches.
        { "clips by default", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (0), false); }, "audioclip/search_audio/", "search=&searchPlatform=Varnock&page=1" },
        { "clips, slow tempo", "me@x.test", [] (API_Adaptor& c) { c.refreshSearch (search (0, [] (auto& s) { s.bpmLow = 79; s.bpmHigh = 84; s.numPages = 0; }), false); }, "audioclip/search_audio/", "search=&searchPlatform=Varnock&email=me@x.test" },
        { "clips, tempo", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (0, [] (auto& s) { s.bpmLow = 80; s.bpmHigh = 85.5f; }), false); }, "audioclip/search_audio/", "search=&searchPlatform=Varnock&page=1&bpm_low=80&bpm_high=85.5" },
        { "clips, filters", nullptr,
          [] (API_Adaptor& c) { c.refreshSearch (search (0, [] (auto& s) { s.packId = 12; s.packName = "N"; s.artistName = "Art"; s.contentType = "loop"; s.genre = "dub"; s.searchText = "kick"; }), false); },
          "audioclip/search_audio/", "search=kick&searchPlatform=Varnock&pack_id=12&page=1&artist=Art&type=loop&genre=dub" },
        { "clips, pack name", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (0, [] (auto& s) { s.packName = "N"; s.artistId = 4; s.artistName = "Art"; }), false); }, "audioclip/search_audio/", "search=&searchPlatform=Varnock&pack_name=N&page=1&artist=4" },
        { "packs", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (1, [] (auto& s) { s.bpmLow = 79; s.bpmHigh = 84; s.packId = 12; s.numPages = 0; }), false); }, "pack/search/", "search=&searchPlatform=Varnock&bpm_low=79&bpm_high=84" },
        { "product presets", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (2, [] (auto& s) { s.productName = "V"; s.packId = 12; s.numPages = 0; }), false); }, "presets/get_presets/", "product_name=V&user_email=&page=1&pack_id=12" },
        { "product preset packs", "me@x.test", [] (API_Adaptor& c) { c.refreshSearch (search (3, [] (auto& s) { s.productName = "V"; s.packId = 12; }), false); }, "presets/search_packs/", "search=&product_name=V&page=1&email=me@x.test" },
        { "no search kind", nullptr, [] (API_Adaptor& c) { c.refreshSearch (search (4), false); EXPECT_EQ (c.currentSearch.searchType, 4); }, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        // A null and an empty e-mail both arrive here as an empty string. The row with the empty
        // one then also sets the property itself, and expects an "email=" field where the null row
        // for the same call expects none.
        const SignedInAs user (c.email != nullptr ? c.email : "");
        if (c.email != nullptr && juce::String (c.email).isEmpty())
            userData.setProperty ("email", "", nullptr);
        // The server keeps the requests of all rows, so each row is judged by how far the list has
        // grown.
        const auto before = server.allRequests().size();

        // A new client for each row keeps stored answers and the current search of one row out of
        // the next. It stays alive until the row's checks are done.
        API_Adaptor client;
        c.send (client);
        if (c.path == nullptr)
        {
            // Silence can only be shown by waiting: a request that was wrongly sent gets 300 ms to
            // turn up.
            runMessageLoopFor (300);
            EXPECT_EQ (server.allRequests().size(), before) << c.name;
            continue;
        }
        // An ASSERT, because the checks below read the last request and would otherwise look at an
        // earlier row's or at an empty list.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return server.allRequests().size() > before; })) << c.name;
        // The wait above ends with the first request. This pause lets an unwanted second one
        // arrive before they are counted.
        runMessageLoopFor (150);
        const auto all = server.allRequests();
        ASSERT_EQ (all.size(), before + 1) << c.name;
        EXPECT_EQ (all.back().method, "POST") << c.name;
        // The server records the path as it stands in the request line, with its leading slash,
        // which the table leaves out.
        EXPECT_EQ (all.back().path, "/" + juce::String (c.path)) << c.name;
        EXPECT_EQ (all.back().fieldList(), c.fields) << c.name;
    }
}

// Calls with the immediate flag have their answer by the time they return, so the results are read
// here without running the message loop first.
TEST (RequestCatalogue, ImmediateAnswersComeBackAsTreesAndOnlySomeAreAnnounced)
{
    StandInServer server;
    server.answerJson ("clip/get_audio_info/", R"({"id": 42})");
    server.answerJson ("registration/get_user_info/", R"({"userId": 3, "name": "Ann"})");

    API_Adaptor client;
    ClientListener listener (client);
    client.getClipInfo (42, true);
    // getClipInfo's answer is fetched from the client's store by address. The id 42 comes from the
    // scripted JSON, not from the argument.
    EXPECT_EQ ((int) client.getMostRecentResponseOfType (API_Adaptor::endpoint ("clip/get_audio_info/")).tree["id"], 42);
    // Messages reach the listener through the message loop, so it has to run before a count of 0
    // means anything.
    runMessageLoopFor (200);
    EXPECT_EQ (listener.messages, 0) << "an immediate look-up by id is not announced";

    // The same look-up with and without the flag: the first returns the parsed tree, the second
    // only starts the request and returns an invalid tree. Either of them may cause the message
    // awaited below.
    EXPECT_EQ ((int) client.getClipInfoForFilename ("a.wav", true, {})["id"], 42);
    EXPECT_FALSE (client.getClipInfoForFilename ("a.wav", false, {}).isValid());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.messages > 0; }));

    const auto user = client.get_TW_UserInfo ("a@b.c", true);
    // The JSON carries no type name, so the userData type is given to the tree by the client.
    // Other answers have the type "response".
    EXPECT_EQ (user.getType().toString(), "userData");
    EXPECT_EQ (user["name"].toString(), "Ann");
    EXPECT_FALSE (client.get_TW_UserInfo ("a@b.c", false).isValid());

    // The root address is static and so shared by all clients. It is kept here and put back at the
    // end of the test.
    const auto root = API_Adaptor::getRootAddress();
    // Relies on nothing listening on port 9 of this machine, so that connecting fails.
    API_Adaptor::setRootAddress ("http://127.0.0.1:9/");
    const auto unreachable = API_Adaptor::customerRegistration ("E", "U", "P");
    // A failed request gives a valid but empty "response" tree, so callers can't detect the
    // failure with isValid().
    EXPECT_EQ (unreachable.getType().toString(), "response");
    EXPECT_EQ (unreachable.getNumProperties() + unreachable.getNumChildren(), 0);
    EXPECT_EQ (client.get_TW_UserInfo ("a@b.c", true).getType().toString(), "userData");
    API_Adaptor::setRootAddress (root);
}

// Uploads one preset three times, varying only its asset child, and checks the form fields, the
// file part and the change made to the caller's tree.
TEST (RequestCatalogue, APresetUploadSendsItsPropertiesFileAndAccount)
{
    StandInServer server;
    server.answerJson ("presets/upload_preset/", R"({"id": 77})");
    const auto presetFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("p.fx");
    presetFile.replaceWithText ("preset data");

    struct Case
    {
        // Used only when hasAsset is true.
        int assetId;
        bool hasAsset;
        const char* fields;
    };
    // Only the id 5 becomes an asset_id field. An asset with id -1 and a preset without an asset
    // child send the same fields.
    for (const auto& c : { Case { 5, true, "name=Pad&product_version=9.07&asset_id=5&user_email=" }, Case { -1, true, "name=Pad&product_version=9.07&user_email=" },
                           Case { 0, false, "name=Pad&product_version=9.07&user_email=" } })
    {
        const SignedInAs nobody ({});
        juce::ValueTree preset ("preset");
        // Only the name is expected among the fields sent: both spellings of state and the empty
        // comment must be left out.
        preset.setProperty ("name", "Pad", nullptr).setProperty ("state", "s", nullptr).setProperty ("STATE", "s", nullptr).setProperty ("comment", "", nullptr);
        if (c.hasAsset)
            preset.appendChild (juce::ValueTree ("asset").setProperty ("id", c.assetId, nullptr), nullptr);

        API_Adaptor client;
        const auto answer = client.uploadPreset (preset, presetFile, true);
        EXPECT_EQ ((int) answer.tree["id"], 77);
        // The upload writes product_version into the tree it was given. ValueTree copies share
        // their data, so the change shows in the caller's preset.
        EXPECT_EQ (preset["product_version"].toString(), "9.07");
        // No waiting is needed, since the upload has already returned the server's answer.
        const auto sent = server.requestsTo ("presets/upload_preset/").back();
        EXPECT_EQ (sent.fieldList(), c.fields);
        ASSERT_EQ (sent.files.size(), 1u);
        EXPECT_EQ (sent.files[0].name, "preset_file");
        EXPECT_EQ (sent.files[0].type, "txt");
        // The 11 bytes of "preset data".
        EXPECT_EQ (sent.files[0].size, 11);
    }
}

// Tries the size limit from both sides: 200000000 bytes are sent, and one byte more must cause
// neither a request nor a valid answer.
TEST (RequestCatalogue, AClipUploadSendsFilesUpTo200MillionBytes)
{
    StandInServer server;
    server.answerJson ("clip/upload_audio/", R"({"id": 9})");
    // The number becomes the user_id field of the upload.
    const SignedInAs user ("me@x.test", 12);

    struct Case
    {
        juce::int64 size;
        const char* name;
        bool sent;
    };
    // The names also test how a title is made: "my_bigLoop.aiff" loses its extension, the
    // underscore and the capital L each start a new word, and words begin with a capital, giving
    // "My Big Loop". The 10 byte row passes an empty pack name and expects no pack field.
    for (const auto& c : { Case { 200000000, "my_bigLoop.aiff", true }, Case { 200000001, "tooBig.wav", false }, Case { 10, "small.wav", true } })
    {
        const auto file = sparseFile (c.name, c.size);
        const auto before = server.requestsTo ("clip/upload_audio/").size();
        API_Adaptor client;
        const auto answer = client.uploadAudio (file, c.size == 10 ? "" : "Pk", false);
        // The file can go now because uploadAudio returns only when the upload is over.
        file.deleteFile();

        EXPECT_EQ (answer.isValid(), c.sent) << c.size;
        const auto sent = server.requestsTo ("clip/upload_audio/");
        ASSERT_EQ (sent.size(), before + (c.sent ? 1 : 0)) << c.size;
        if (! c.sent)
            continue;
        EXPECT_EQ ((int) answer["id"], 9);
        const auto& request = sent.back();
        EXPECT_EQ (request.fieldList(), c.size == 10 ? "user_id=12&title=Small" : "user_id=12&title=My Big Loop&pack=Pk");
        ASSERT_EQ (request.files.size(), 1u);
        EXPECT_EQ (request.files[0].name, "audio_file");
        // The part is labelled audio/wav for the .aiff file as well.
        EXPECT_EQ (request.files[0].type, "audio/wav");
        // The server keeps only the first 4 MB of a body, so for the large file it works out this
        // size from the total byte count. That holds only while the file is the last part of the
        // form.
        EXPECT_EQ (request.files[0].size, c.size);
    }

    // A folder in place of a file gives an invalid tree.
    API_Adaptor client;
    EXPECT_FALSE (client.uploadAudio (juce::File::getSpecialLocation (juce::File::tempDirectory), {}, true).isValid());
}

// Paging changes currentSearch and adds to the stored answers, while refreshSearch with true as
// its second argument empties the store.
TEST (RequestCatalogue, SearchesPageOnAndAResetDropsWhatWaits)
{
    StandInServer server;
    server.answerJson ("presets/get_presets/", R"({"presets": {}})");

    API_Adaptor client;
    ClientListener listener (client);
    EXPECT_EQ (client.currentSearch.page, 1);
    client.nextPageOfSearchResults();
    runMessageLoopFor (200);
    EXPECT_TRUE (server.allRequests().empty()) << "page 1 of 1 is the last";

    // Page 2 of 3 leaves exactly one further page to ask for.
    client.currentSearch = search (2, [] (auto& s) { s.page = 2; s.numPages = 3; s.productName = "V"; });
    // A marker in the store, to show whether asking for the next page clears it.
    client.saveResponse (API_Adaptor::endpoint ("kept/"), "{}");
    client.nextPageOfSearchResults();
    // The page number goes up inside the call, before any answer has come.
    EXPECT_EQ (client.currentSearch.page, 3);
    EXPECT_EQ (client.responses.size(), 1) << "a next page keeps earlier answers";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("presets/get_presets/").size() == 1; }));
    EXPECT_EQ (server.requestsTo ("presets/get_presets/")[0].field ("page"), "3");
    // Page 3 of 3 is the last, so the number stays where it is.
    client.nextPageOfSearchResults();
    EXPECT_EQ (client.currentSearch.page, 3);

    // The reset drops answers already in; one still on its way is not what it is about.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        // Waiting for page 3's answer keeps it from landing in the store after the reset and
        // spoiling the last check.
        return std::any_of (listener.answers.begin(), listener.answers.end(), [] (const auto& r) { return r.isAnswerTo ("presets/get_presets/"); });
    })) << "page 3's answer arrives";
    // Makes sure that the store holds something for the reset to drop.
    client.saveResponse (API_Adaptor::endpoint ("kept/"), "{}");
    // Kind 4 sends no request, so no new answer can refill the store and its emptiness is due to
    // the reset alone.
    client.refreshSearch (search (4), true);
    EXPECT_TRUE (client.responses.isEmpty());
}
