// A small desktop notification daemon for tests: owns
// org.freedesktop.Notifications on the session bus and writes every
// notification it receives as one JSON line, so a test can see what a player
// would have seen.
//
//   notification_sink --out FILE [--refuse]
//
// Prints "ready" on stdout once it owns the name. With --refuse it answers
// every Notify with an error, as a daemon does when notifications are off.
#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string jsonString(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        // Where char is signed, a UTF-8 byte would be negative and be taken for a control
        // character without this cast.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // An escape is six characters plus the terminator, so eight bytes hold it.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Answers a call that returns no values. Sending queues the message with a reference of its own,
// so the local one is released straight away.
void replyEmpty(DBusConnection* bus, DBusMessage* call) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    dbus_connection_send(bus, reply, nullptr);
    dbus_message_unref(reply);
}

// Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as, hints a{sv}, timeout i)
std::string describeNotify(DBusMessage* call) {
    DBusMessageIter it;
    // A call without arguments gives an empty string.
    if (!dbus_message_iter_init(call, &it)) return {};
    // These defaults stay when an argument or hint is absent or has another type. An urgency of -1
    // tells a missing hint from a real 0.
    const char *app = "", *icon = "", *summary = "", *body = "", *imagePath = "";
    int urgency = -1;
    dbus_uint32_t replaces = 0;
    int index = 0;
    do {
        int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_STRING) {
            const char* value = "";
            // The pointer refers to memory inside the message, so it is valid only until the call
            // is released. The text is copied into the result before that.
            dbus_message_iter_get_basic(&it, &value);
            if (index == 0) app = value;
            if (index == 2) icon = value;
            if (index == 3) summary = value;
            if (index == 4) body = value;
        } else if (type == DBUS_TYPE_UINT32 && index == 1) {
            dbus_message_iter_get_basic(&it, &replaces);
        } else if (type == DBUS_TYPE_ARRAY && index == 6) {
            // The hints are nested: the array holds entries, each entry a key and a variant, and
            // the variant the value. Each level needs its own iterator.
            DBusMessageIter dict;
            dbus_message_iter_recurse(&it, &dict);
            // Past the last entry the type reads as invalid, which ends the loop; an empty array
            // ends it at once.
            while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
                DBusMessageIter entry, variant;
                dbus_message_iter_recurse(&dict, &entry);
                const char* key = "";
                dbus_message_iter_get_basic(&entry, &key);
                dbus_message_iter_next(&entry);
                dbus_message_iter_recurse(&entry, &variant);
                int vt = dbus_message_iter_get_arg_type(&variant);
                // The type is checked along with the key because get_basic writes whatever type
                // the message holds. A string pointer written into the one-byte urgency variable
                // would overrun it.
                if (std::strcmp(key, "image-path") == 0 && vt == DBUS_TYPE_STRING) {
                    dbus_message_iter_get_basic(&variant, &imagePath);
                } else if (std::strcmp(key, "urgency") == 0 && vt == DBUS_TYPE_BYTE) {
                    unsigned char u = 0;
                    dbus_message_iter_get_basic(&variant, &u);
                    // Widened to int so that it is printed as a number and not as a character.
                    urgency = u;
                }
                dbus_message_iter_next(&dict);
            }
        }
        // Every argument is counted, even those not kept such as the actions at 5, so the hints
        // are still found at 6.
        ++index;
    } while (dbus_message_iter_next(&it));
    return "{\"time_ms\": " + std::to_string(nowMs()) + ", \"app_name\": " + jsonString(app) +
           ", \"app_icon\": " + jsonString(icon) + ", \"summary\": " + jsonString(summary) +
           ", \"body\": " + jsonString(body) + ", \"image_path\": " + jsonString(imagePath) +
           ", \"urgency\": " + std::to_string(urgency) + "}";
}

} // namespace

int main(int argc, char** argv) {
    std::string outPath;
    bool refuse = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A last --out without a file name falls through to the usage message and exit code 2.
        if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else if (arg == "--refuse") {
            refuse = true;
        } else {
            std::fprintf(stderr, "usage: notification_sink --out FILE [--refuse]\n");
            return 2;
        }
    }
    if (outPath.empty()) {
        std::fprintf(stderr, "notification_sink: --out FILE is required\n");
        return 2;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "notification_sink: no session bus: %s\n", error.message);
        return 1;
    }
    // Without the do-not-queue flag the bus would put this process in line behind a daemon that
    // already owns the name. Only becoming the primary owner counts as success.
    int got = dbus_bus_request_name(bus, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    if (got != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "notification_sink: cannot own org.freedesktop.Notifications\n");
        return 1;
    }
    // Printed only after the name is owned, so a test that waits for it can send at once. The
    // flush is needed because output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    // Ids start at 1 because the notification specification does not allow 0. Only accepted
    // notifications use one up.
    dbus_uint32_t nextId = 1;
    const char* iface = "org.freedesktop.Notifications";
    // Blocks without a timeout until there is traffic, and also writes out the queued replies. It
    // returns false once the connection is lost, which ends the program.
    while (dbus_connection_read_write(bus, -1)) {
        DBusMessage* call;
        // One read can bring several messages, so the queue is emptied before blocking again. Each
        // popped message belongs to this loop and is released at its end, whichever branch handled
        // it.
        while ((call = dbus_connection_pop_message(bus)) != nullptr) {
            if (dbus_message_is_method_call(call, iface, "Notify")) {
                if (refuse) {
                    // A refused notification gets an error reply and leaves no line in the file.
                    DBusMessage* reply = dbus_message_new_error(call, "org.freedesktop.Notifications.Error.Refused",
                                                                "notifications are switched off");
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_message_unref(reply);
                } else {
                    std::string line = describeNotify(call) + "\n";
                    // The file is opened, appended to and closed before the reply is sent, so a
                    // sender that has its answer can already read the line.
                    if (FILE* out = std::fopen(outPath.c_str(), "a")) {
                        std::fputs(line.c_str(), out);
                        std::fclose(out);
                    }
                    DBusMessage* reply = dbus_message_new_method_return(call);
                    // The id is new each time, even when the caller asked to replace an earlier
                    // notification.
                    dbus_uint32_t id = nextId++;
                    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_message_unref(reply);
                }
            } else if (dbus_message_is_method_call(call, iface, "GetCapabilities")) {
                DBusMessage* reply = dbus_message_new_method_return(call);
                const char* caps[] = {"body", "icon-static"};
                // Appending an array takes the address of a pointer to its first element, followed
                // by the count. This variable provides that pointer, and the 2 must match the
                // number of entries in caps.
                const char** list = caps;
                dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 2, DBUS_TYPE_INVALID);
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            } else if (dbus_message_is_method_call(call, iface, "GetServerInformation")) {
                DBusMessage* reply = dbus_message_new_method_return(call);
                const char *name = "notification_sink", *vendor = "pictolink tests", *version = "1",
                           *protocolVersion = "1.2";
                // The order is fixed by the interface: name, vendor, version, then the
                // specification version.
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &vendor, DBUS_TYPE_STRING,
                                         &version, DBUS_TYPE_STRING, &protocolVersion, DBUS_TYPE_INVALID);
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            } else if (dbus_message_is_method_call(call, iface, "CloseNotification")) {
                // Nothing is on screen to close, so the call is only acknowledged.
                replyEmpty(bus, call);
            }
            dbus_message_unref(call);
        }
    }
    return 0;
}
