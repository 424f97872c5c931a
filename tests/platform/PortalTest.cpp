// The desktop portal's client: the file URIs it answers with, and no dialog, with a reason, where
// no session bus answers. (Against a real portal: the end-to-end run.)
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/linux/Portal.h"

namespace zentrove {
namespace {

// The chooser's answer, a Response on the request's path, with one file.
DBusMessage* responseWith(const std::string& path, const char* uri) {
    // Named with no destination, so the bus hands it to the connections whose match rules fit it;
    // that is how a client that merely watches the request's path gets it from any sender.
    DBusMessage* m = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, value, uris;
    dbus_message_iter_init_append(m, &args);
    // In the portal's Response, 0 means the user went through with the dialog; other codes mean no
    // choice was made.
    const dbus_uint32_t chosen = 0;
    const char* key = "uris";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &chosen);
    // The body becomes a uint32 and an a{sv} whose "uris" entry is a variant holding an array of
    // strings. Each container is opened inside the one before, so they must be closed in the
    // reverse order, innermost first.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &value);
    dbus_message_iter_open_container(&value, DBUS_TYPE_ARRAY, "s", &uris);
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&value, &uris);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&args, &results);
    return m;
}

// A private connection is never shared, so two calls with one address give two clients with unique
// names of their own. Failure leaves through _exit, because a forked child must not run the test
// program's exit handlers or flush its copied output buffers.
DBusConnection* joinBus(const char* address) {
    DBusConnection* c = dbus_connection_open_private(address, nullptr);
    if (c == nullptr || !dbus_bus_register(c, nullptr)) _exit(3);
    return c;
}

// The request's path of a FileChooser call, /org/freedesktop/portal/desktop/request/SENDER/TOKEN.
std::string requestPath(DBusMessage* call) {
    // The unique name loses its leading colon and its dots turn into underscores, as an object
    // path allows neither: ":1.42" gives "1_42".
    std::string sender = dbus_message_get_sender(call) + 1, token;
    for (char& ch : sender)
        if (ch == '.') ch = '_';
    DBusMessageIter args, options, entry, value;
    // Skips the two arguments before the options, the parent window and the title, to stand on the
    // a{sv} dictionary.
    dbus_message_iter_init(call, &args);
    dbus_message_iter_next(&args);
    dbus_message_iter_next(&args);
    for (dbus_message_iter_recurse(&args, &options); dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&options)) {
        const char* key = nullptr;
        dbus_message_iter_recurse(&options, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        const char* text = nullptr;
        // Only the token is read as a string. Other options may hold booleans or arrays, which
        // must not be read through a string pointer.
        if (std::strcmp(key, "handle_token") == 0) dbus_message_iter_get_basic(&value, &text);
        if (text != nullptr) token = text;
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

// In a process of its own: the portal, which answers the first file question with
// "file:///tmp/chosen.json", and before it another client of the bus that sends a Response of
// its own to the same request. Writes a byte to `ready` once it owns the portal's name.
[[noreturn]] void portalAndImpostor(const char* address, int ready) {
    DBusConnection* portal = joinBus(address);
    DBusConnection* impostor = joinBus(address);
    // Without queueing the request either owns the name at once or fails, so the byte written
    // below means that calls to this name already reach this process.
    if (dbus_bus_request_name(portal, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        _exit(3);
    if (write(ready, "r", 1) != 1) _exit(3);
    for (;;) {
        DBusMessage* call = dbus_connection_pop_message(portal);
        // An empty queue means waiting without a time limit for more traffic; a false result means
        // the connection is gone, and the loop ends.
        if (call == nullptr && !dbus_connection_read_write(portal, -1)) break;
        // Other messages arrive too, such as the bus's own signal that the name was acquired, and
        // are passed over.
        if (call == nullptr || dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL ||
            !dbus_message_has_interface(call, "org.freedesktop.portal.FileChooser"))
            continue;
        const std::string path = requestPath(call);
        const char* handle = path.c_str();
        DBusMessage* reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
        // The method's reply goes out first and names the request. Sending only queues a message,
        // so the flush puts it on the wire before the impostor speaks on its own connection.
        dbus_connection_send(portal, reply, nullptr);
        dbus_connection_flush(portal);
        dbus_connection_send(impostor, responseWith(path, "file:///tmp/planted.json"), nullptr);
        // A round trip: the bus has passed the impostor's answer on before the portal's.
        DBusMessage* ping = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.Peer", "Ping");
        // Blocking for the reply also sends what the impostor had queued. The bus takes one
        // connection's messages in order, so an answer to the ping shows that the Response before
        // it was dealt with.
        dbus_connection_send_with_reply_and_block(impostor, ping, 5000, nullptr);
        dbus_connection_send(portal, responseWith(path, "file:///tmp/chosen.json"), nullptr);
        // Needed before _exit, which would drop a message still in the queue.
        dbus_connection_flush(portal);
        _exit(0);
    }
    _exit(3);
}

// In a process of its own: a portal whose dialog the user never answers; it writes 'c' to
// `closed` when the request is closed.
[[noreturn]] void unansweredPortal(const char* address, int ready, int closed) {
    DBusConnection* portal = joinBus(address);
    if (dbus_bus_request_name(portal, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        _exit(3);
    if (write(ready, "r", 1) != 1) _exit(3);
    std::string path;
    for (;;) {
        DBusMessage* call = dbus_connection_pop_message(portal);
        if (call == nullptr && !dbus_connection_read_write(portal, -1)) break;
        if (call == nullptr || dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) continue;
        if (dbus_message_has_interface(call, "org.freedesktop.portal.FileChooser")) {
            // Kept beyond this message, because the later Close call must name this same request
            // to count.
            path = requestPath(call);
            const char* handle = path.c_str();
            DBusMessage* reply = dbus_message_new_method_return(call);
            dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
            dbus_connection_send(portal, reply, nullptr);
            dbus_connection_flush(portal);
        } else if (dbus_message_is_method_call(call, "org.freedesktop.portal.Request", "Close") &&
                   dbus_message_has_path(call, path.c_str())) {
            _exit(write(closed, "c", 1) == 1 ? 0 : 3);
        }
    }
    _exit(3);
}

// A session bus of the test's own: its address and its daemon's pid.
bool startBus(char (&address)[512], int& pid) {
    // The daemon forks into the background, so pclose returns while it runs on, and the caller has
    // to end it by its pid. It prints the address on the first line and the pid after it, the
    // order in which they are read. Where the program isn't installed, nothing is printed and the
    // result is false.
    FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    const bool started = daemon != nullptr && std::fgets(address, sizeof address, daemon) != nullptr &&
                         std::fscanf(daemon, "%d", &pid) == 1;
    if (daemon != nullptr) pclose(daemon);
    // fgets keeps the line's end, which is no part of the address. With nothing read, the caller's
    // zeroed buffer stays an empty string.
    address[std::strcspn(address, "\n")] = '\0';
    return started;
}

// The impostor's planted.json reaches the bus before the portal's chosen.json, so a client that
// took the first Response on the path, without regard to its sender, would fail here.
TEST(Portal, OnlyThePortalsAnswerIsTheChoice) {
    char address[512] = {0};
    int daemonPid = 0;
    if (!startBus(address, daemonPid)) GTEST_SKIP() << "no dbus-daemon";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t portal = fork();
    if (portal == 0) portalAndImpostor(address, ready[1]);
    char byte = 0;
    const bool owned = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);

    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied, since setenv may invalidate the pointer getenv gave; afterwards that pointer only
    // tells whether the variable was set.
    const std::string kept = before != nullptr ? before : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    const FileChoice c = owned ? chooseFileThroughPortal({false, "Import", "", "Settings (*.json)", "*.json"}, {}) : FileChoice{};
    if (before != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The environment, the child and the daemon are put right before the assertions, as a failed
    // ASSERT returns from the test at once.
    kill(portal, SIGKILL);
    waitpid(portal, nullptr, 0);
    kill(daemonPid, SIGTERM);

    ASSERT_TRUE(owned);
    EXPECT_EQ(c.outcome, FileChoice::Outcome::Chosen) << c.problem;
    EXPECT_EQ(c.path, "/tmp/chosen.json");
}

// A SIGINT or SIGTERM while the dialog is up (the program's handler, SDL's, only marks it): the
// wait ends within a second, the dialog is closed, and nothing was chosen.
TEST(Portal, ASignalEndsTheWaitAndClosesTheDialog) {
    char address[512] = {0};
    int daemonPid = 0;
    if (!startBus(address, daemonPid)) GTEST_SKIP() << "no dbus-daemon";
    int ready[2], closed[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(closed), 0);
    const pid_t portal = fork();
    if (portal == 0) unansweredPortal(address, ready[1], closed[1]);
    // With the parent's copy closed, the later read meets the end of the pipe if the child exits
    // without writing, instead of waiting on itself.
    close(closed[1]);
    char byte = 0;
    const bool owned = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);

    // A handler may safely write only such a type, and being static it can be reached from a
    // lambda without captures, the kind that converts to a function pointer.
    static volatile sig_atomic_t marked = 0;
    struct sigaction mark {}, before {};
    mark.sa_handler = [](int) { marked = 1; };
    sigemptyset(&mark.sa_mask);
    sigaction(SIGTERM, &mark, &before);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = bus != nullptr ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    // Sent from a second thread because the call below blocks this one; half a second leaves time
    // for the request to be made first.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    const FileChoice c = owned ? chooseFileThroughPortal({false, "Import", "", "Settings (*.json)", "*.json"}, {}) : FileChoice{};
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the old handler returns: a SIGTERM sent after that could meet the default
    // action and end the test program.
    signaller.join();
    if (bus != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    sigaction(SIGTERM, &before, nullptr);
    // Read before the child is killed, so that it has its chance to receive the Close call and
    // report it.
    const bool closedByUs = read(closed[0], &byte, 1) == 1 && byte == 'c';
    close(closed[0]);
    kill(portal, SIGKILL);
    waitpid(portal, nullptr, 0);
    kill(daemonPid, SIGTERM);

    ASSERT_TRUE(owned);
    EXPECT_EQ(marked, 1);  // the program's handler still had the signal
    EXPECT_EQ(c.outcome, FileChoice::Outcome::Cancelled) << c.problem;
    // The 500 ms before the signal plus the one second allowed for noticing it.
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_TRUE(closedByUs);
}

// An empty path stands for a refused URI: a cut-off escape, another scheme or a foreign host.
// Escapes are decoded wherever they stand, so %2F becomes a real separator.
TEST(Portal, FileUrisArePaths) {
    // The expected string with \x9F is split in two literals because a hex escape takes in every
    // hex digit after it, and the "e" that follows is one.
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
    // An address that leads nowhere is set, not merely removed, since libdbus without the variable
    // may look for a bus in other ways.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zentrove-test-bus", 1);
    const FileChoice c = chooseFileThroughPortal({true, "Export", "x.json", "Settings (*.json)", "*.json"}, {});
    if (before != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Unavailable is kept apart from Cancelled: here no dialog was shown, so the user decided
    // nothing.
    EXPECT_EQ(c.outcome, FileChoice::Outcome::Unavailable);
    EXPECT_NE(c.problem.find("no session bus"), std::string::npos) << c.problem;
}

}  // namespace
}  // namespace zentrove
