/*
 * Checks how the library files pack records by product, asks the web service for packs it lacks,
 * and installs downloaded archives. Records reach updatePackMeta() either directly or as answers
 * of a StandInServer, and the resulting lists are compared as text built by namesOf(). The archive
 * test builds zip files in memory, passes them through the library's own client object and checks
 * which files appear, which archives remain and which notices are shown.
 */
#include "LibraryTestHelpers.h"
#include "../online/StandInServer.h"
#include "framework/MySharedData.h"
#include "../ui/style/PresentedNotices.h"

using namespace library_testing;
using testing_helpers::StandInServer;

namespace
{
// Builds a record in the shape updatePackMeta() takes: preset names are numbered properties of one
// presets node, not child nodes. A void id or an empty name leaves the property out, and
// withPresets false leaves out the whole node, which differs from an empty list.
juce::ValueTree record (juce::var id, const juce::String& name, const juce::StringArray& presetNames = {}, bool withPresets = true)
{
    juce::ValueTree r ("object");
    if (! id.isVoid())
        r.setProperty ("id", id, nullptr);
    if (name.isNotEmpty())
        r.setProperty ("name", name, nullptr);
    if (withPresets)
    {
        juce::ValueTree names ("presets");
        for (int i = 0; i < presetNames.size(); ++i)
            names.setProperty (juce::String (i), presetNames[i], nullptr);
        r.appendChild (names, nullptr);
    }
    return r;
}

// Renders a product's packs in stored order, for example "Other#3[] Dub#7[a,b]", so one comparison
// covers order, ids and presets. Here each preset is a child node with a name, unlike in record().
// A pack without an id shows nothing after the #.
juce::String namesOf (const juce::ValueTree& productPacks)
{
    juce::StringArray out;
    for (const auto& pack : productPacks)
    {
        juce::StringArray presets;
        for (const auto& p : pack.getChildWithName ("presets"))
            presets.add (p["name"].toString());
        out.add (pack["name"].toString() + "#" + pack["id"].toString() + "[" + presets.joinIntoString (",") + "]");
    }
    return out.joinIntoString (" ");
}
}   // namespace

using LibraryPacks = LibraryFixture;

TEST_F (LibraryPacks, RecordsMergeByIdAndNameAndPresetNamesOnlyGrow)
{
    struct Step
    {
        juce::ValueTree record;
        juce::String expected;
    };
    auto& lib = makeLibrary();
    lib.getPackMeta ("Varnock", "Dub");   // a placeholder, no id yet
    lib.updatePackMeta ("Varnock", record (3, "Other"));

    // The steps build on each other, so their order matters. In the first, the placeholder stood
    // before Other; its replacement is appended, which puts Dub last, and the repeated "a" is
    // stored once. Each comparison covers the whole list, so a change to another pack would show
    // as well.
    const std::vector<Step> steps {
        { record (7, "Dub", { "a", "b", "a" }), "Other#3[] Dub#7[a,b]" },             // placeholder replaced at the end
        { record (7, "Dub Two", { "c" }), "Other#3[] Dub Two#7[a,b,c]" },             // same id: renamed, names appended
        { record (9, "Other"), "Dub Two#7[a,b,c] Other#9[]" },                        // same name, new id: replaced
        { record (10, "Bare", {}, false), "Dub Two#7[a,b,c] Other#9[] Bare#10[]" },   // no "presets": an empty list
        { record ({}, "No Id"), "Dub Two#7[a,b,c] Other#9[] Bare#10[]" },             // ignored
        { record (11, ""), "Dub Two#7[a,b,c] Other#9[] Bare#10[]" },                  // ignored
    };
    for (const auto& step : steps)
    {
        lib.updatePackMeta ("Varnock", step.record);
        EXPECT_EQ (namesOf (lib.packs.getChildWithName ("Varnock")), step.expected);
    }
}

TEST_F (LibraryPacks, UnknownPacksAreAskedForOnTheLibrarysClient)
{
    StandInServer server;
    auto& lib = makeLibrary();

    // An unknown name yields a placeholder at once, with its words capitalised, while the request
    // below carries the name as it was given.
    const auto placeholder = lib.getPackMeta ("Varnock", "deep dub");
    EXPECT_EQ (placeholder["name"].toString(), "Deep Dub");
    EXPECT_FALSE (placeholder.hasProperty ("id"));

    // An unknown id gives no placeholder, only an invalid tree, as there is no name to show. The
    // product decides the address: Vazezo Zurari goes to clip/get_pack_info/, Varnock to
    // presets/get_pack/.
    EXPECT_FALSE (lib.getPackMeta ("Vazezo Zurari", 12).isValid());
    EXPECT_FALSE (lib.getPackMeta ("Varnock", 13).isValid());
    EXPECT_TRUE (lib.packs.getChildWithName ("Vazezo Zurari").isValid());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("presets/get_pack/").size() == 2 && server.requestsTo ("clip/get_pack_info/").size() == 1; }));
    EXPECT_EQ (server.requestsTo ("presets/get_pack/")[0].fieldList(), "product_name=Varnock&pack_name=deep dub");
    EXPECT_EQ (server.requestsTo ("presets/get_pack/")[1].fieldList(), "id=13");
    EXPECT_EQ (server.requestsTo ("clip/get_pack_info/")[0].fieldList(), "id=12");

    // Once the record has arrived, the same look-ups find it by id, and by name in spite of the
    // different capitals.
    lib.updatePackMeta ("Varnock", record (5, "Deep Dub"));
    EXPECT_EQ ((int) lib.getPackMeta ("Varnock", "deep dub")["id"], 5);
    EXPECT_EQ (lib.getPackMeta ("Varnock", 5)["name"].toString(), "Deep Dub");
}

TEST_F (LibraryPacks, AnswersOfTheLibrarysClientFillThePacks)
{
    StandInServer server;
    // The answers are set before the library is made, because it asks for the Varnock list on its
    // own when it starts.
    server.answerJson ("presets/list_packs/", R"({"packs": [{"id": 1, "name": "Lo-Fi", "presets": ["x", "y"]}, {"id": 2, "name": "Dub"}]})");
    server.answerJson ("presets/get_pack/", R"({"id": 4, "name": "Hall", "plugin": "Hallmoth", "presets": ["z"]})");
    server.answerJson ("clip/get_pack_info/", R"({"id": 8, "name": "Drums"})");

    auto& lib = makeLibrary();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lib.packs.getChildWithName ("Varnock").getNumChildren() == 2; }));
    EXPECT_EQ (server.requestsTo ("presets/list_packs/")[0].fieldList(), "product=Varnock");
    EXPECT_EQ (namesOf (lib.packs.getChildWithName ("Varnock")), "Lo-Fi#1[x,y] Dub#2[]");

    lib.getPackMeta ("Hallmoth", 4);
    lib.getPackMeta ("Vazezo Zurari", 8);
    // The two calls above only start the requests; repeating them here shows when the answers have
    // been filed. The clip answer names no plugin, so it has to end up under the product it was
    // asked for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lib.getPackMeta ("Hallmoth", 4).isValid() && lib.getPackMeta ("Vazezo Zurari", 8).isValid(); }));
    EXPECT_EQ (namesOf (lib.packs.getChildWithName ("Hallmoth")), "Hall#4[z]");
}

TEST_F (LibraryPacks, ArchivesOfTheLibrarysClientInstallOnlyIntoTheirPlaces)
{
    testing_helpers::PresentedNotices notices;
    auto& lib = makeLibrary();

    // Each entry holds the four bytes "data", stored uncompressed. The builder takes ownership of
    // the streams, and each stream keeps its own copy because the MemoryBlock is a temporary.
    const auto makeZip = [] (const juce::File& target, const juce::StringArray& entries, bool linkEntry) {
        juce::ZipFile::Builder builder;
        for (const auto& entry : entries)
            builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("data", 4), true), 0, entry, juce::Time::getCurrentTime());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        juce::MemoryBlock bytes (out.getData(), out.getDataSize());
        if (linkEntry)
        {
            // Marks the first entry of the central directory a symbolic link (Unix mode 0120777).
            auto* data = static_cast<juce::uint8*> (bytes.getData());
            // Looks for the signature of a central directory header, whose fixed part is 46 bytes
            // long. The external attributes sit 38 bytes into it and carry the Unix mode in their
            // upper 16 bits: 0xA1FF is octal 0120777. Adding 46 to i, rather than subtracting it
            // from the size, avoids unsigned wrap-around.
            for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
                if (juce::ByteOrder::littleEndianInt (data + i) == 0x02014b50)
                {
                    const juce::uint32 attributes = 0xA1FF0000u;
                    std::memcpy (data + i + 38, &attributes, 4);
                    break;
                }
        }
        target.getParentDirectory().createDirectory();
        target.replaceWithData (bytes.getData(), bytes.getSize());
        return target;
    };
    // Hands the archive to the client as a finished response and calls the library's callback
    // directly. The checks after it run no message loop, so the install must be complete when the
    // callback returns.
    const auto deliver = [&] (const juce::File& archive) {
        lib.api.saveResponse (juce::URL (archive), archive.getFullPathName());
        lib.changeListenerCallback (&lib.api);
    };

    const auto good = makeZip (downloadDirectory.getChildFile ("x.zip"), { "Presets/Delay/Dub/a.fx" }, false);
    deliver (good);
    EXPECT_TRUE (appDir.getChildFile ("Presets/Delay/Dub/a.fx").existsAsFile());
    EXPECT_EQ (notices.shown, juce::StringArray ("New Presets Installed"));
    EXPECT_FALSE (good.exists());

    // An archive is taken only with a lower-case .zip ending and from downloadDirectory. This one
    // and the next each break one of those conditions, and are left in place with nothing
    // unpacked.
    const auto capitals = makeZip (downloadDirectory.getChildFile ("y.ZIP"), { "Presets/Delay/Dub/b.fx" }, false);
    deliver (capitals);
    EXPECT_TRUE (capitals.existsAsFile());
    EXPECT_FALSE (appDir.getChildFile ("Presets/Delay/Dub/b.fx").exists());

    const auto outside = makeZip (scratch.getChildFile ("z.zip"), { "Presets/c.fx" }, false);
    deliver (outside);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (appDir.getChildFile ("Presets/c.fx").exists());

    struct Refused
    {
        juce::String entry;
        bool link;
        juce::File mustNotChange;
    };
    // The first four entries aim outside appDir or at the program's own settings, index and plugin
    // list. The last has an acceptable path like a.fx above, and is refused only because it is a
    // link.
    const std::vector<Refused> refused {
        { "../x", false, appDir.getParentDirectory().getChildFile ("x") },
        { "Settings/user", false, settingsDir.getChildFile ("user") },
        { "Library/Packs", false, libraryDir.getChildFile ("Packs") },
        { "plugins.xml", false, MySharedData::getKnownPluginListFile() },
        { "Presets/link.fx", true, appDir.getChildFile ("Presets/link.fx") },
    };
    for (const auto& r : refused)
    {
        // Cleared in each pass, so the comparison below demands exactly one notice from this
        // archive.
        notices.shown.clear();
        // The marker stands for a missing file, so creating one counts as a change just like
        // altering an existing one.
        const auto before = r.mustNotChange.existsAsFile() ? r.mustNotChange.loadFileAsString() : juce::String ("<none>");
        const auto archive = makeZip (downloadDirectory.getChildFile ("bad.zip"), { r.entry }, r.link);
        deliver (archive);
        EXPECT_EQ (r.mustNotChange.existsAsFile() ? r.mustNotChange.loadFileAsString() : juce::String ("<none>"), before) << r.entry;
        EXPECT_EQ (notices.shown, juce::StringArray ("Install Failed")) << r.entry;
        // A refused archive is deleted, unlike the two ignored ones above, which lets each pass
        // reuse the name bad.zip.
        EXPECT_FALSE (archive.exists()) << r.entry;
    }
}
