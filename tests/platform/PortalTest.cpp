// The desktop portal's client: the file URIs it answers with, and no dialog, with a reason, where
// no session bus answers. (Against a real portal: the end-to-end run.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/Portal.h"

namespace zentrove {
namespace {

TEST(Portal, FileUrisArePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/a/settings.json", "/home/a/settings.json"},
        {"file:///home/a/my%20pedals%2Fx.json", "/home/a/my pedals/x.json"},
        {"file://localhost/tmp/Stra%C3%9Fe.json", "/tmp/Stra\xC3\x9F" "e.json"},
        {"file:///tmp/a%00b", ""},  // a NUL ends no path
        {"file:///tmp/a%2", ""},
        {"https://example.org/x.json", ""},
        {"file://otherhost/x.json", ""},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(pathOfFileUri(uri), path) << uri;
}

TEST(Portal, WithoutASessionBusNoDialogAndWhy) {
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = before != nullptr ? before : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zentrove-test-bus", 1);
    const FileChoice c = chooseFileThroughPortal({true, "Export", "x.json", "Settings (*.json)", "*.json"}, {});
    if (before != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(c.outcome, FileChoice::Outcome::Unavailable);
    EXPECT_NE(c.problem.find("no session bus"), std::string::npos) << c.problem;
}

}  // namespace
}  // namespace zentrove
