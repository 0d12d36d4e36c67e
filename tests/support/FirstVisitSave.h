#pragma once
// A first start's services wired as the web build wires them: the store, the
// analytics and the reminders stand in until the save is made, then the real
// save file, its outbox and its schedule in a fresh folder take over.
#include <memory>
#include <string>

#include "engine/Services.h"
#include "platform/services/AnalyticsOutbox.h"
#include "platform/services/LateAnalytics.h"
#include "platform/services/LateNotifications.h"
#include "platform/services/LocalNotifications.h"
#include "platform/store/LateSaveStore.h"
#include "platform/store/SqliteStore.h"
#include "state/SaveKeys.h"
#include "tests/store/TempDir.h"

namespace testing_support {

struct FirstVisitSave {
    struct QuietDesktop : platform::DesktopNotifier {
        std::string show(const platform::DesktopNotification&) override { return {}; }
    };

    storetest::TempDir dir;
    const std::string path = dir.file("data/save.db");
    int made = 0; // how many times the save was made
    QuietDesktop desktop;
    std::unique_ptr<platform::SqliteStore> save;
    std::unique_ptr<platform::LocalNotifications> notifications;
    std::unique_ptr<platform::AnalyticsOutbox> outbox;
    platform::LateSaveStore store{[this] { make(); }};
    platform::LateAnalytics analytics{[this] { make(); }};
    platform::LateNotifications reminders{[this] { make(); }};

    void make() {
        ++made;
        save = platform::SqliteStore::open(path, nullptr);
        store.attach(*save);
        notifications =
            std::make_unique<platform::LocalNotifications>(save->database(), desktop, *engine::Services::clock,
                                                           platform::LocalNotifications::Settings{"Pictolink", ""});
        reminders.attach(*notifications);
        outbox =
            std::make_unique<platform::AnalyticsOutbox>(save->database(), [] { return int64_t{1'700'000'000'000}; });
        outbox->setConsent(save->getInt(SaveKeys::IsFirstTime, 0) != 0 && save->getInt(SaveKeys::Analytics, 1) != 0);
        analytics.attach(*outbox);
    }
    // Makes the stand-ins the game's services.
    void install() {
        engine::Services::store = &store;
        engine::Services::analytics = &analytics;
        engine::Services::notifications = &reminders;
    }
    bool fileMade() const { return !platform::SqliteStore::freshAt(path); }
};

} // namespace testing_support
