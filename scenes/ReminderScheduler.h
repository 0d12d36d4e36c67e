#pragma once
#include "engine/Scene.h"
#include "loaders/NotificationContent.h"

namespace scenes {

// The reminder scheduler: one root object "MyNotificationScript" that keeps
// itself across scene loads, configured from content/notifications.json.
// Added once per run: a later load of the same scene finds it kept.
void addReminderScheduler(engine::Scene& s, const content::NotificationContent& c);

} // namespace scenes
