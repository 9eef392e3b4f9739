#include "online/UpdatePanel.h"
#include "../TestHelpers.h"
#include "StandInServer.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

TEST (UpdatePanel, AsksForEveryCurrentVersionAndListsTheAnswer)
{
    StyleSheet::installIfMissing();
    StandInServer server;
    server.answerJson ("updates/get_all_current_versions/", "{\"Varnock\": \"9.08\"}");

    UpdatePanel panel (juce::ValueTree ("userData"));
    EXPECT_EQ (panel.getWidth(), 500);
    EXPECT_EQ (panel.getHeight(), 550);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("updates/get_all_current_versions/").empty(); }));
    const auto request = server.requestsTo ("updates/get_all_current_versions/").front();
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.field ("OS"), "OSX");

    auto* list = dynamic_cast<juce::Label*> (panel.getChildComponent (0));
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return list->getText().contains ("Varnock: 9.08"); }));
    EXPECT_FALSE (panel.apiAdaptor.longRequestActive.load());
}
