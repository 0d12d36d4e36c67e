#include "DbusNotifier.h"

#include <cstdint>
#include <cstdlib>

#if PICTOLINK_HAVE_DBUS
#include <dbus/dbus.h>
#endif

namespace platform {

std::string validUtf8(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c == 0) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

#if PICTOLINK_HAVE_DBUS

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

class Error {
public:
    Error() { dbus_error_init(&error_); }
    ~Error() { dbus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &error_; }
    bool set() const { return dbus_error_is_set(&error_) != 0; }
    bool is(const char* name) const { return dbus_error_has_name(&error_, name) != 0; }
    std::string text() const {
        std::string out = error_.name != nullptr ? error_.name : "unknown error";
        if (error_.message != nullptr && *error_.message != '\0') out += std::string(": ") + error_.message;
        return out;
    }

private:
    DBusError error_;
};

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

bool appendString(DBusMessageIter* iter, const std::string& value) {
    std::string clean = validUtf8(value);
    const char* text = clean.c_str();
    return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &text) != 0;
}

// One a{sv} entry whose value has the given basic type.
bool appendHint(DBusMessageIter* dict, const char* key, int type, const char* signature, const void* value) {
    DBusMessageIter entry, variant;
    if (!dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) return false;
    bool ok = dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
              dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    if (ok) {
        ok = dbus_message_iter_append_basic(&variant, type, value) != 0;
        ok = dbus_message_iter_close_container(&entry, &variant) && ok;
    }
    return dbus_message_iter_close_container(dict, &entry) && ok;
}

unsigned char urgencyOf(engine::NotificationImportance importance) {
    // The desktop knows low, normal and critical; critical ones never time
    // out, which no reminder deserves.
    return importance <= engine::NotificationImportance::Low ? 0 : 1;
}

} // namespace

DbusNotifier::~DbusNotifier() { disconnect(); }

void DbusNotifier::disconnect() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
}

std::string DbusNotifier::connect() {
    if (connection_ != nullptr && dbus_connection_get_is_connected(connection_)) return {};
    disconnect();
    Error error;
    // A private connection, so that closing it touches nobody else's. The
    // address is read afresh: libdbus remembers the first one it saw.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        connection_ = dbus_connection_open_private(address, error.get());
        if (connection_ != nullptr && !dbus_bus_register(connection_, error.get())) disconnect();
    } else {
        connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, error.get());
    }
    if (connection_ == nullptr) return "no session bus (" + oneLine(error.text()) + ")";
    // The bus going away must not end the game.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    return {};
}

std::string DbusNotifier::show(const DesktopNotification& n) {
    if (std::string why = connect(); !why.empty()) return why;
    DBusMessage* message = dbus_message_new_method_call(kService, kPath, kService, "Notify");
    if (message == nullptr) return "out of memory";
    DBusMessageIter args, actions, hints;
    dbus_message_iter_init_append(message, &args);
    const dbus_uint32_t replaces = 0;
    const dbus_int32_t expire = -1;
    const unsigned char urgency = urgencyOf(n.importance);
    const std::string iconUri = n.iconPath.empty() ? std::string() : "file://" + n.iconPath;
    bool ok = appendString(&args, n.appName) && dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
              appendString(&args, iconUri) && appendString(&args, n.title) && appendString(&args, n.text);
    ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
         dbus_message_iter_close_container(&args, &actions);
    ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
    if (ok) {
        ok = appendHint(&hints, "urgency", DBUS_TYPE_BYTE, "y", &urgency);
        if (ok && !n.iconPath.empty()) {
            std::string path = validUtf8(n.iconPath);
            const char* text = path.c_str();
            ok = appendHint(&hints, "image-path", DBUS_TYPE_STRING, "s", &text);
        }
        ok = dbus_message_iter_close_container(&args, &hints) && ok;
    }
    ok = ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);
    if (!ok) {
        dbus_message_unref(message);
        return "out of memory";
    }
    Error error;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message, timeoutMs_, error.get());
    dbus_message_unref(message);
    if (reply == nullptr) {
        if (error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
            return "no notification daemon on the session bus";
        if (error.is(DBUS_ERROR_NO_REPLY) || error.is(DBUS_ERROR_TIMEOUT))
            return "the notification daemon did not answer";
        if (error.is(DBUS_ERROR_DISCONNECTED) || error.is(DBUS_ERROR_NO_SERVER) || !connection_ ||
            !dbus_connection_get_is_connected(connection_)) {
            disconnect();
            return "the session bus went away (" + oneLine(error.text()) + ")";
        }
        return "the notification daemon refused (" + oneLine(error.text()) + ")";
    }
    dbus_message_unref(reply);
    return {};
}

#else

DbusNotifier::~DbusNotifier() = default;
void DbusNotifier::disconnect() {}
std::string DbusNotifier::connect() { return "built without desktop notifications"; }
std::string DbusNotifier::show(const DesktopNotification&) { return connect(); }

#endif

} // namespace platform
