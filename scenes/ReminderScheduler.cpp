/*
 * Puts the reminder script on a new root object and copies the loaded notification content into
 * it, entry by entry.
 */
#include "scenes/ReminderScheduler.h"

#include "engine/Engine.h"
#include "notifications/MyNotificationScript.h"

namespace scenes {

void addReminderScheduler(engine::Scene& s, const content::NotificationContent& c) {
    if (engine::Engine* e = engine::Engine::instance()) {
        // Without a running engine there is nothing to look through, so the object is then created
        // unconditionally.
        if (e->persistentScene().find("MyNotificationScript") != nullptr) return;
    }
    engine::GameObject* root = s.createObject("MyNotificationScript");
    auto* script = root->addComponent<MyNotificationScript>();
    script->inTesting = c.inTesting;
    script->triggerCustomNotification = c.triggerCustomNotification;
    script->repeatNotificationTxt = c.repeatNotificationTxt;
    for (const content::ReminderEntry& entry : c.notification) {
        NotifParam p;
        // The cast converts by value, so the content's numbering has to agree with Simlies.
        p.smily = static_cast<Simlies>(entry.smily);
        p.hours = entry.hours;
        p.titleTxt = entry.titleTxt;
        p.notificationTxt = entry.notificationTxt;
        script->notification.push_back(std::move(p));
    }
}

} // namespace scenes
