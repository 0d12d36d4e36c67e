/*
 * Turns the reminders' JSON file into a NotificationContent, or into one line saying what is wrong
 * with it. The checked loader parses through a ContentFile, tests the top-level names, reads the
 * flags and the weekly text, then hands each list element to readEntry. The small readers share
 * that ContentFile and record a problem in it before they return false; the loader then copies its
 * message to error. Results gather in a local object that replaces the caller's only after the
 * last check.
 */
#include "loaders/NotificationContent.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "loaders/ContentFile.h"

namespace content {

namespace {

using nlohmann::json;

// Runs before the reads, so a misspelt "hour" is reported as an unknown field and not as a missing
// "hours". The caller must have made sure that entry is an object: for a list, items() would give
// the indexes as keys.
bool onlyKnownFields(ContentFile& report, const json& entry, const std::string& where,
                     std::initializer_list<const char*> known) {
    for (const auto& [key, value] : entry.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) return report.fail(where.empty() ? key : where + "." + key, "unknown field");
    }
    return true;
}

// "notification[1]" and "hours" give "notification[1].hours"; an empty where stands for the top
// level and gives the bare field.
std::string at(const std::string& where, const char* field) { return where.empty() ? field : where + "." + field; }

bool readFlag(ContentFile& report, const json& doc, const char* field, bool& out) {
    const auto it = doc.find(field);
    if (it == doc.end()) return report.fail(field, "missing");
    if (!it->is_boolean()) return report.fail(field, "expected true or false, found " + it->dump());
    out = it->get<bool>();
    return true;
}

bool readText(ContentFile& report, const json& entry, const std::string& where, const char* field, std::string& out) {
    const auto it = entry.find(field);
    if (it == entry.end()) return report.fail(at(where, field), "missing");
    if (!it->is_string()) return report.fail(at(where, field), "expected text, found " + it->dump());
    std::string text = it->get<std::string>();
    bool blank = true;
    // A text of spaces and tabs alone counts as empty; a tab beside other characters gets past
    // this and fails the control character test.
    for (char c : text) blank = blank && (c == ' ' || c == '\t');
    if (blank) return report.fail(at(where, field), "must not be empty");
    // Read as unsigned char because the UTF-8 bytes of accented letters are 0x80 and up: where
    // char is signed they would be negative, so below 0x20, and refused.
    for (unsigned char c : text) {
        // A notification shows one line of title and a short text: no control characters.
        if (c < 0x20 || c == 0x7f) return report.fail(at(where, field), "must not hold control characters");
    }
    out = std::move(text);
    return true;
}

bool readEntry(ContentFile& report, const json& e, const std::string& where, ReminderEntry& out) {
    if (!e.is_object()) return report.fail(where, "expected an object");
    if (!onlyKnownFields(report, e, where, {"titleTxt", "notificationTxt", "smily", "hours"})) return false;
    if (!readText(report, e, where, "titleTxt", out.titleTxt) ||
        !readText(report, e, where, "notificationTxt", out.notificationTxt))
        return false;

    const auto smily = e.find("smily");
    if (smily == e.end()) return report.fail(at(where, "smily"), "missing");
    std::string names;
    for (const std::string& name : emojiKindNames()) names += (names.empty() ? "" : ", ") + name;
    if (!smily->is_string())
        return report.fail(at(where, "smily"), "expected one of " + names + ", found " + smily->dump());
    const std::string kind = smily->get<std::string>();
    int index = -1;
    // The position in emojiKindNames is the stored value: "smilie" gives 0, "Heart" 11. The match
    // is exact, so "heart" leaves index at -1 and fails.
    for (size_t i = 0; i < emojiKindNames().size(); ++i) {
        if (emojiKindNames()[i] == kind) index = static_cast<int>(i);
    }
    if (index < 0) return report.fail(at(where, "smily"), "expected one of " + names + ", found " + smily->dump());
    out.smily = index;

    const auto hours = e.find("hours");
    if (hours == e.end()) return report.fail(at(where, "hours"), "missing");
    if (!hours->is_number())
        return report.fail(at(where, "hours"), "expected a number of hours, found " + hours->dump());
    // Fractions are allowed, so 1.5 is an hour and a half. The finite test is needed because NaN
    // would pass both comparisons; 0 and 87600 themselves are accepted.
    const double h = hours->get<double>();
    if (!std::isfinite(h) || h < 0 || h > kLongestReminderHours)
        return report.fail(at(where, "hours"), "expected 0 to 87600 hours, found " + hours->dump());
    out.hours = h;
    return true;
}

} // namespace

const std::vector<std::string>& emojiKindNames() {
    // Order is data here: readEntry stores the position as smily, so a name put in the middle
    // would shift the values of those after it.
    static const std::vector<std::string> names = {"smilie", "WOW",  "ThumbsUp", "Car",      "Robot", "Medal",  "Snake",
                                                   "Bee",    "Bike", "Gun",      "AirPlane", "Heart", "GiftBox"};
    return names;
}

static bool loadNotificationContentChecked(const std::string& path, NotificationContent& out, std::string& error) {
    ContentFile report(path);
    auto fail = [&] {
        error = report.error();
        return false;
    };
    const auto doc = report.parse();
    if (!doc) return fail();
    if (!doc->is_object()) {
        report.fail("", "expected an object at the top");
        return fail();
    }
    NotificationContent loaded;
    if (!onlyKnownFields(report, *doc, "",
                         {"inTesting", "triggerCustomNotification", "repeatNotificationTxt", "notification"}) ||
        !readFlag(report, *doc, "inTesting", loaded.inTesting) ||
        !readFlag(report, *doc, "triggerCustomNotification", loaded.triggerCustomNotification) ||
        !readText(report, *doc, "", "repeatNotificationTxt", loaded.repeatNotificationTxt))
        return fail();
    const auto list = doc->find("notification");
    if (list == doc->end()) {
        report.fail("notification", "missing (an empty list [] schedules only the weekly reminders)");
        return fail();
    }
    if (!list->is_array()) {
        report.fail("notification", "expected a list of reminders, found " + list->dump());
        return fail();
    }
    for (size_t i = 0; i < list->size(); ++i) {
        ReminderEntry entry;
        if (!readEntry(report, (*list)[i], "notification[" + std::to_string(i) + "]", entry)) return fail();
        loaded.notification.push_back(std::move(entry));
    }
    out = std::move(loaded);
    return true;
}

bool loadNotificationContent(const std::string& path, NotificationContent& out, std::string& error) {
    return guarded(path, error, [&] { return loadNotificationContentChecked(path, out, error); });
}

} // namespace content
