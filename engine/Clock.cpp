#include "Clock.h"

#include <chrono>
#include <ctime>

namespace engine {

int64_t SystemClock::nowUtcMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::utcOffsetSeconds(int64_t utcMs) const {
    const int64_t seconds = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

int64_t daysOfMs(int64_t ms) { return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay); }

// The usual era-based conversion: 400-year eras of 146097 days, years that
// start on 1 March so the leap day falls at the end.
int64_t daysFromCivil(const CivilDate& date) {
    const int64_t y = static_cast<int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (date.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate out;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
    return out;
}

Weekday weekdayOfDays(int64_t days) {
    // 1970-01-01 was a Thursday.
    int64_t w = (days + 4) % 7;
    if (w < 0) w += 7;
    return static_cast<Weekday>(w);
}

namespace {

DateTime splitMs(int64_t ms) {
    DateTime out;
    const int64_t days = daysOfMs(ms);
    const int64_t inDay = (ms - days * kMsPerDay) / 1000;
    out.date = civilFromDays(days);
    out.weekday = weekdayOfDays(days);
    out.hour = static_cast<int>(inDay / 3600);
    out.minute = static_cast<int>(inDay / 60 % 60);
    out.second = static_cast<int>(inDay % 60);
    return out;
}

} // namespace

DateTime utcDateTime(int64_t utcMs) { return splitMs(utcMs); }

DateTime localDateTime(const WallClock& clock, int64_t utcMs) {
    return splitMs(utcMs + clock.utcOffsetSeconds(utcMs) * kMsPerSecond);
}

int64_t utcOfLocalMs(const WallClock& clock, int64_t localMs) {
    // No zone changes its offset twice within a day, so the offsets half a day
    // either side are the only ones this wall-clock reading can mean.
    const int64_t before = clock.utcOffsetSeconds(localMs - kMsPerDay / 2) * kMsPerSecond;
    const int64_t after = clock.utcOffsetSeconds(localMs + kMsPerDay / 2) * kMsPerSecond;
    const int64_t early = localMs - (before > after ? before : after);
    const int64_t late = localMs - (before > after ? after : before);
    if (clock.utcOffsetSeconds(early) * kMsPerSecond == localMs - early) return early;
    if (clock.utcOffsetSeconds(late) * kMsPerSecond == localMs - late) return late;
    // The reading falls in a gap: count it with the offset from before the change.
    return localMs - before;
}

int64_t localMsOf(const CivilDate& date, int hour, int minute) {
    return daysFromCivil(date) * kMsPerDay + hour * kMsPerHour + minute * kMsPerMinute;
}

} // namespace engine
