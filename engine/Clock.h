#pragma once
// Wall-clock time and the player's time zone, plus the calendar arithmetic the
// game needs for dated reminders. The game asks Services::clock; tests pin it.
#include <cstdint>

namespace engine {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

class WallClock {
public:
    virtual ~WallClock() = default;
    // Milliseconds since the Unix epoch, UTC.
    virtual int64_t nowUtcMs() const = 0;
    // Local time minus UTC at the given instant, in seconds (east of UTC is positive).
    virtual int64_t utcOffsetSeconds(int64_t utcMs) const = 0;
};

// The machine's clock and time zone (the TZ variable or the system's zone).
class SystemClock : public WallClock {
public:
    int64_t nowUtcMs() const override;
    int64_t utcOffsetSeconds(int64_t utcMs) const override;
};

// A clock that reads what the test set, in a zone of fixed offset.
class PinnedClock : public WallClock {
public:
    explicit PinnedClock(int64_t nowUtcMs = 0, int64_t offsetSeconds = 0) : now_(nowUtcMs), offset_(offsetSeconds) {}
    int64_t nowUtcMs() const override { return now_; }
    int64_t utcOffsetSeconds(int64_t) const override { return offset_; }
    void set(int64_t nowUtcMs) { now_ = nowUtcMs; }
    void advance(int64_t ms) { now_ += ms; }
    void setOffset(int64_t seconds) { offset_ = seconds; }

private:
    int64_t now_;
    int64_t offset_;
};

struct CivilDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    bool operator==(const CivilDate&) const = default;
};

enum class Weekday { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(int64_t days);
Weekday weekdayOfDays(int64_t days);
// Floor division of a millisecond instant into whole days.
int64_t daysOfMs(int64_t ms);

// Calendar view of a UTC instant, in UTC or in the clock's local zone.
struct DateTime {
    CivilDate date;
    int hour = 0, minute = 0, second = 0;
    Weekday weekday = Weekday::Thursday;
};
DateTime utcDateTime(int64_t utcMs);
DateTime localDateTime(const WallClock& clock, int64_t utcMs);

// The UTC instant of a local wall-clock time, given as milliseconds of that
// wall clock counted from 1970-01-01 00:00 local. In a gap left by a clock
// change the later reading is used; in an overlap, the earlier instant.
int64_t utcOfLocalMs(const WallClock& clock, int64_t localMs);

// Local wall-clock milliseconds of "date at hh:mm".
int64_t localMsOf(const CivilDate& date, int hour, int minute = 0);

} // namespace engine
