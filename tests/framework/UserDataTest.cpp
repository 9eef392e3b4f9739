/*
 * Checks how shared user data is loaded from its file, queried, updated by service answers and
 * written back, and how settings files, the effects list and the web service root depend on it.
 * MySharedData is reached through juce::SharedResourcePointer, which builds the object for the
 * first holder and destroys it with the last. Files a test wants read at start-up must therefore
 * be on disk before its first holder is made, and a closing scope acts as the end of a session.
 */
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "framework/ProductInfo.h"
#include "framework/TreeFile.h"
#include "library/AudioPlayer.h"
#include "online/API_Adaptor.h"
#include "online/StandInServer.h"
#include "ui/style/StyleSheet.h"
#include "../ui/style/PresentedNotices.h"
#include <gtest/gtest.h>

namespace
{
// Reads the file itself, past the tree held in memory. A file that cannot be opened gives an
// invalid tree, so callers check isValid() first.
juce::ValueTree readUserFile()
{
    juce::FileInputStream in (MySharedData::getUserDataFile());
    return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
}
} // namespace

TEST (UserData, EmptyFileGivesTreeWithProductNode)
{
    settingsDir.createDirectory();
    // Must come before the holder below, so that the shared state finds an existing file of zero
    // length.
    MySharedData::getUserDataFile().replaceWithText ("");

    juce::SharedResourcePointer<MySharedData> shared;
    EXPECT_TRUE (shared->userData.hasType ("userData"));
    ASSERT_EQ (shared->userData.getNumChildren(), 1);
    const auto product = shared->userData.getChild (0);
    EXPECT_TRUE (product.hasType ("Varnock"));
    // The version is held with float precision: 9.07f widened to double differs from the double
    // 9.07, so the expected side takes the same detour.
    EXPECT_EQ ((double) product.getProperty ("version"), (double) 9.07f);
    // ValueTree's == asks whether both refer to the same node, not whether the contents match. An
    // equal copy would fail here.
    EXPECT_EQ (shared->getProductNode(), product);
}

TEST (UserData, QueriesFollowTheTree)
{
    juce::SharedResourcePointer<MySharedData> shared;
    auto& tree = shared->userData;

    // A missing property and an empty one differ: without "email" the getter gives noAccountEmail,
    // while a stored empty string comes back as it is.
    EXPECT_EQ (shared->getEmail(), MySharedData::noAccountEmail);
    tree.setProperty ("email", "", nullptr);
    EXPECT_EQ (shared->getEmail(), "");
    tree.setProperty ("email", "a@b.c", nullptr);
    EXPECT_EQ (shared->getEmail(), "a@b.c");

    EXPECT_EQ (shared->getUserId(), -1);
    tree.setProperty ("id", 42, nullptr);
    EXPECT_EQ (shared->getUserId(), 42);

    EXPECT_EQ (shared->getUserName(), "");
    tree.setProperty ("user_name", "profile name", nullptr);
    EXPECT_EQ (shared->getUserName(), "profile name");
    // Both name properties are now set, and "name" wins over "user_name", which served until here
    // as the fallback.
    tree.setProperty ("name", "display", nullptr);
    EXPECT_EQ (shared->getUserName(), "display");

    EXPECT_EQ (shared->getCurrentProductName(), "Varnock");
    EXPECT_EQ (shared->getPreviewPlayer(), shared->getPreviewPlayer());
}

TEST (UserData, ServiceAnswersOnlyTouchProfileFields)
{
    juce::SharedResourcePointer<MySharedData> shared;
    auto& tree = shared->userData;
    tree.setProperty ("email", "me@here.org", nullptr);
    const auto directoryBefore = shared->directory;

    // Mixes fields an answer may set (id, name) with fields that belong to this machine or its
    // session. The latter must leave the tree and shared->directory as they were.
    juce::ValueTree info ("info");
    info.setProperty ("id", 7, nullptr);
    info.setProperty ("name", "Me", nullptr);
    info.setProperty ("email", "attacker@else.org", nullptr);
    info.setProperty ("directory", "/tmp/elsewhere", nullptr);
    info.setProperty ("password", "hunter2", nullptr);
    info.setProperty ("sessionToken", "forged", nullptr);
    info.appendChild (juce::ValueTree ("badge"), nullptr);

    shared->update_TW_UserData (info);
    // The same tree is passed twice on purpose: two badges at the end show that each call adds its
    // own child and leaves info's child in place. The invalid tree in the third call adds nothing.
    shared->update_TW_UserData (info);
    shared->update_TW_UserData ({});

    EXPECT_EQ (shared->getUserId(), 7);
    EXPECT_EQ (shared->getUserName(), "Me");
    EXPECT_EQ (shared->getEmail(), "me@here.org");
    EXPECT_FALSE (tree.hasProperty ("directory") && tree["directory"] == "/tmp/elsewhere");
    EXPECT_FALSE (tree.hasProperty ("password"));
    EXPECT_FALSE (tree.hasProperty ("sessionToken"));
    EXPECT_EQ (shared->directory, directoryBefore);

    int badges = 0;
    for (const auto& child : tree)
        badges += child.hasType ("badge") ? 1 : 0;
    EXPECT_EQ (badges, 2);
}

TEST (UserData, FileRoundTripsWithoutThePassword)
{
    if (juce::Time::getMillisecondCounter() < 10000)
        GTEST_SKIP() << "saves are skipped in the first seconds after boot";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("content", "");
    folder.createDirectory();

    // Outlives the scope below, which has to end so that the shared state is released and then
    // built again from the file.
    juce::ValueTree expected;
    {
        juce::SharedResourcePointer<MySharedData> shared;
        shared->userData.setProperty ("email", "me@here.org", nullptr);
        shared->userData.setProperty ("password", "hunter2", nullptr);
        shared->userData.setProperty ("userHeadline", "Loops", nullptr);
        shared->directory = folder;
        shared->saveUserData();

        auto stored = readUserFile();
        ASSERT_TRUE (stored.isValid());
        EXPECT_FALSE (stored.hasProperty ("password"));
        EXPECT_EQ (stored["directory"].toString(), folder.getFullPathName());

        // A deep copy, taken after the save, so it also holds whatever the save put into the tree.
        // The password goes, since the file never receives it.
        expected = shared->userData.createCopy();
        expected.removeProperty ("password", nullptr);
    }

    // The last holder saved on its way out; a new shared state reads the same tree.
    juce::SharedResourcePointer<MySharedData> reopened;
    EXPECT_TRUE (reopened->userData.isEquivalentTo (expected));
    EXPECT_EQ (reopened->directory, folder);
    EXPECT_FALSE (reopened->userData.hasProperty ("password"));
    folder.deleteRecursively();
}

TEST (UserData, SettingsTreesAreReadOncePerPlugin)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // The first request, made before the file below is written, gives an empty tree of the
    // plugin's type, and that tree is kept.
    auto first = shared->getSettingsFor ("Delay");
    EXPECT_TRUE (first.hasType ("Delay"));
    EXPECT_EQ (first.getNumProperties(), 0);

    juce::ValueTree stored ("Delay");
    stored.setProperty ("armToRec", true, nullptr);
    settingsDir.createDirectory();
    juce::FileOutputStream out (settingsDir.getChildFile ("Delay.settings"));
    stored.writeToStream (out);
    // The stream is still open, so without the flush the property might not be on disk yet and the
    // check below would prove nothing.
    out.flush();

    // Same node as before, so the file written meanwhile was not read.
    EXPECT_EQ (shared->getSettingsFor ("Delay"), first);
    EXPECT_FALSE (shared->getSettingsFor ("Delay").hasProperty ("armToRec"));
}

TEST (UserData, EffectsListLeavesInstrumentsOutInReverseOrder)
{
    juce::SharedResourcePointer<MySharedData> shared;
    shared->knownPluginList.clear();

    const char* names[] = { "A", "B", "C" };
    for (int i = 0; i < 3; ++i)
    {
        juce::PluginDescription d;
        // Name, identifier and uniqueId differ for each entry, so addType does not take one for a
        // duplicate of another. Only B, at i == 1, is an instrument: C, B, A without B and
        // reversed gives A, C.
        d.name = d.fileOrIdentifier = names[i];
        d.pluginFormatName = "VST3";
        d.uniqueId = 100 + i;
        d.isInstrument = (i == 1);
        shared->knownPluginList.addType (d);
    }
    // addType puts each new entry first, so the shared list reads C, B, A.
    const auto effects = shared->getEffectsList();
    ASSERT_EQ (effects.size(), 2);
    EXPECT_EQ (effects[0].name, "A");
    EXPECT_EQ (effects[1].name, "C");
}

TEST (UserData, TheWebServiceRootComesFromTheProductSettingsWhenItIsASafeWebAddress)
{
    // The stand-in's own root is the built-in one here: plain http, but on this machine.
    StyleSheet::installIfMissing();
    testing_helpers::StandInServer server;
    const auto builtIn = API_Adaptor::getRootAddress();
    const auto refused = MySharedData::insecureRootMessage;
    const struct
    {
        // Null means no settings file at all; an empty string means a file whose value is empty.
        const char* stored;
        juce::String expected;
        juce::String shown;
    } cases[] = {
        { nullptr, builtIn, {} },
        { "https://service.example.org/api", "https://service.example.org/api/", {} },
        { "  http://127.0.0.1:8080/  ", "http://127.0.0.1:8080/", {} },
        { "http://localhost:8080/api", "http://localhost:8080/api/", {} },
        // The password would cross the network in the clear.
        { "http://example.invalid/", builtIn, refused },
        { "http://127.0.0.1.example.invalid/api", builtIn, refused },
        { "http://127.0.0.1@example.invalid/api", builtIn, refused },
        { "HTTP://service.example.org/", builtIn, refused },
        { "file:///etc/passwd", builtIn, {} },
        { "javascript:alert(1)", builtIn, {} },
        { "https://", builtIn, {} },
        { "", builtIn, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "no setting" : c.stored);
        // The root is static and outlives the shared state, so the address taken in the previous
        // case has to be put back.
        API_Adaptor::setRootAddress (builtIn);
        settingsDir.createDirectory();
        const auto file = MySharedData::getSettingsFile (productName);
        file.deleteFile();
        if (c.stored != nullptr)
        {
            juce::ValueTree settings (productName);
            settings.setProperty (MySharedData::webServiceRootKey, c.stored, nullptr);
            ASSERT_TRUE (writeTreeToFile (settings, file));
        }

        // In place before the shared state is built, because building it is what can raise the
        // notice.
        testing_helpers::PresentedNotices notices;
        {
            // Building the shared state applies the stored root. The scope releases it again, so
            // the next case builds a new one.
            juce::SharedResourcePointer<MySharedData> shared;
            EXPECT_EQ (API_Adaptor::getRootAddress(), c.expected);
        }
        MessageWindows::deliverPending();
        // Joined into one string, so a second notice would fail the comparison as well.
        EXPECT_EQ (notices.shown.joinIntoString ("|"), c.shown);
    }
}
