#include "platform/linux/Portal.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/Messages.h"
#include "platform/linux/BoxSignals.h"

namespace zentrove {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

FileChoice unavailable(std::string problem) { return {FileChoice::Outcome::Unavailable, {}, std::move(problem)}; }

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    std::string text() const { return e.message != nullptr ? e.message : tr("unknown error"); }
};

// A private connection must be closed before its last reference is dropped; libdbus closes only
// shared ones by itself.
struct ConnectionClose {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

void appendString(DBusMessageIter* it, const std::string& s) {
    // libdbus takes the address of the pointer, not the pointer, and copies the text into the
    // message.
    const char* p = s.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// One {sv} entry of the options, its value of one basic type.
template <typename Append>
void option(DBusMessageIter* dict, const char* key, const char* signature, Append append) {
    DBusMessageIter entry, value;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &value);
    append(&value);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(dict, &entry);
}

// Arguments go in the order the method's signature sets: parent window, title, options. Returns
// null if the message could not be allocated.
Message callOf(const FileQuestion& q, const std::string& parent, const std::string& token) {
    Message m(dbus_message_new_method_call(kPortal, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                           q.save ? "SaveFile" : "OpenFile"));
    if (m == nullptr) return m;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(m.get(), &args);
    appendString(&args, parent);
    appendString(&args, q.title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    option(&dict, "handle_token", "s", [&](DBusMessageIter* v) { appendString(v, token); });
    option(&dict, "modal", "b", [](DBusMessageIter* v) {
        // A D-Bus boolean is read as a dbus_bool_t, which is wider than a C++ bool, so a plain
        // bool must not be passed here.
        const dbus_bool_t yes = TRUE;
        dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
    });
    if (q.save) option(&dict, "current_name", "s", [&](DBusMessageIter* v) { appendString(v, q.suggestedName); });
    if (!q.pattern.empty()) {
        // [(name, [(0, glob)])]
        option(&dict, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
            DBusMessageIter filters, filter, globs, glob;
            dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
            dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
            appendString(&filter, q.filterName);
            dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &globs);
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &glob);
            // In a portal filter 0 marks a glob pattern and 1 a MIME type, so zero is the value
            // meant despite the variable's name.
            const dbus_uint32_t isGlob = 0;
            dbus_message_iter_append_basic(&glob, DBUS_TYPE_UINT32, &isGlob);
            appendString(&glob, q.pattern);
            dbus_message_iter_close_container(&globs, &glob);
            dbus_message_iter_close_container(&filter, &globs);
            dbus_message_iter_close_container(&filters, &filter);
            dbus_message_iter_close_container(v, &filters);
        });
    }
    dbus_message_iter_close_container(&args, &dict);
    return m;
}

// Response(u response, a{sv} results): the first of results' "uris" when the user chose.
FileChoice choiceOf(DBusMessage* response) {
    DBusMessageIter args;
    if (!dbus_message_iter_init(response, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
        // TRANSLATORS: why no file dialog could be shown; the desktop portal is the desktop's
        // service that shows file dialogs for programs.
        return unavailable(tr("the desktop portal answered what is no answer of its file chooser"));
    dbus_uint32_t code = 2;
    dbus_message_iter_get_basic(&args, &code);
    if (code != 0) return {};  // 1: cancelled by the user; 2: ended otherwise
    if (!dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) return {};
    DBusMessageIter entries;
    for (dbus_message_iter_recurse(&args, &entries); dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, value, uris;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY) continue;
        dbus_message_iter_recurse(&value, &uris);
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        const std::string path = pathOfFileUri(uri);
        // TRANSLATORS: %1 is the address (URI) the portal answered with.
        if (path.empty()) return unavailable(tr("the desktop portal chose what is not a local file: %1", uri));
        return {FileChoice::Outcome::Chosen, path, {}};
    }
    return {};
}

}  // namespace

std::string pathOfFileUri(const std::string& uri) {
    std::string rest;
    if (uri.rfind("file:///", 0) == 0) rest = uri.substr(7);
    else if (uri.rfind("file://localhost/", 0) == 0) rest = uri.substr(16);
    else return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        // Both digits must lie inside the string: "%4" at the end gives -1 and fails the whole
        // URI. %00 is refused too, since a zero byte would cut the path short in C calls.
        const int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1, lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

FileChoice chooseFileThroughPortal(const FileQuestion& question, const std::string& parent) {
    Error error;
    // A connection of our own: SDL may share the session bus's, and must not see our messages.
    std::unique_ptr<DBusConnection, ConnectionClose> c(dbus_bus_get_private(DBUS_BUS_SESSION, &error.e));
    // TRANSLATORS: why no file dialog could be shown; %1 is the message bus's reason, in English.
    if (c == nullptr) return unavailable(tr("no session bus answers: %1", error.text()));
    dbus_connection_set_exit_on_disconnect(c.get(), FALSE);
    if (!dbus_bus_name_has_owner(c.get(), kPortal, nullptr) &&
        dbus_bus_start_service_by_name(c.get(), kPortal, 0, nullptr, &error.e) == FALSE)
        return unavailable(tr("no desktop portal is running (%1)", error.text()));

    // The request's object path is known before the call, so that its answer cannot come
    // before we listen for it: /org/freedesktop/portal/desktop/request/SENDER/TOKEN.
    static std::atomic<unsigned> requests{0};
    const std::string token = "zentrove" + std::to_string(getpid()) + "_" + std::to_string(requests++);
    std::string sender = dbus_bus_get_unique_name(c.get());
    sender.erase(0, 1);
    for (char& ch : sender)
        if (ch == '.') ch = '_';
    std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    auto listen = [&](const std::string& at) {
        const std::string rule = std::string("type='signal',interface='") + kRequest + "',member='Response',path='" + at + "'";
        dbus_bus_add_match(c.get(), rule.c_str(), &error.e);
        return !dbus_error_is_set(&error.e);
    };
    if (!listen(path)) return unavailable(tr("the session bus refused to pass the portal's answer: %1", error.text()));

    const Message call = callOf(question, parent, token);
    if (call == nullptr) return unavailable(tr("out of memory"));
    const Message reply(dbus_connection_send_with_reply_and_block(c.get(), call.get(), 25000, &error.e));
    if (reply == nullptr) return unavailable(tr("the desktop portal has no file chooser here (%1)", error.text()));
    const char* handle = nullptr;
    if (!dbus_message_get_args(reply.get(), &error.e, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
        return unavailable(tr("the desktop portal's answer could not be read: %1", error.text()));
    // Portals older than the handle token make up a path of their own.
    if (path != handle) {
        path = handle;
        if (!listen(path)) return unavailable(tr("the session bus refused to pass the portal's answer: %1", error.text()));
    }

    // Any client of the bus may send a Response to the request's path: only the one from the
    // portal that took the call (its unique name, the reply's sender) is the user's choice.
    const char* replier = dbus_message_get_sender(reply.get());
    const std::string portal = replier != nullptr ? replier : "";

    // Until the user has chosen; the portal going away ends the wait too, and so does a SIGINT or
    // SIGTERM (the program is ending: the dialog is closed, as when the user cancels it).
    BoxSignals signals;
    auto lastCheck = std::chrono::steady_clock::now();
    while (dbus_connection_read_write(c.get(), 250)) {
        if (BoxSignals::ending()) {
            const Message close(dbus_message_new_method_call(portal.c_str(), path.c_str(), kRequest, "Close"));
            if (close != nullptr && dbus_connection_send(c.get(), close.get(), nullptr)) dbus_connection_flush(c.get());
            return {};
        }
        while (DBusMessage* raw = dbus_connection_pop_message(c.get())) {
            const Message m(raw);
            const char* at = dbus_message_get_path(m.get());
            const char* from = dbus_message_get_sender(m.get());
            if (dbus_message_is_signal(m.get(), kRequest, "Response") && at != nullptr && path == at && from != nullptr &&
                portal == from)
                return choiceOf(m.get());
        }
        if (std::chrono::steady_clock::now() - lastCheck > std::chrono::seconds(2)) {
            lastCheck = std::chrono::steady_clock::now();
            if (!dbus_bus_name_has_owner(c.get(), kPortal, nullptr)) return unavailable(tr("the desktop portal went away"));
        }
    }
    return unavailable(tr("the session bus went away"));
}

}  // namespace zentrove
