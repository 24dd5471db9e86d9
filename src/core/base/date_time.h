// A point in time to the microsecond, held either as local time or as UTC,
// with the ISO-8601 writer and the lenient ISO-8601 reader that every stored
// date goes through.
#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

class DateTime {
public:
    // The epoch, as local time.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 us, bool utc = false);
    static DateTime fromMillisecondsSinceEpoch(qint64 ms, bool utc = false)
    {
        return fromMicrosecondsSinceEpoch(ms * 1000, utc);
    }
    // Local calendar fields; nullopt when a field is out of range.
    static std::optional<DateTime> local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                         int ms = 0, int us = 0);
    static std::optional<DateTime> utcFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                             int ms = 0, int us = 0);
    static DateTime epoch() { return DateTime(); }
    static DateTime fromQDateTime(const QDateTime &dt);

    // Reads an ISO-8601 text: extended or basic form, "T" or a blank between
    // date and time, optional minutes, seconds and fraction (",", "." and up
    // to any number of digits, microseconds kept), optional "Z" or offset.
    // With a zone the result is UTC, else local. nullopt when it does not
    // parse or names a date that does not exist.
    static std::optional<DateTime> parse(QStringView text);
    static std::optional<DateTime> parse(const QString &text) { return parse(QStringView(text)); }

    // year-month-dayThh:mm:ss.mmm, then three more digits when the
    // microseconds are not zero, then "Z" for UTC.
    QString toIso8601() const;

    qint64 microsecondsSinceEpoch() const { return m_us; }
    qint64 millisecondsSinceEpoch() const;
    bool isUtc() const { return m_utc; }

    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(m_us, true); }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(m_us, false); }
    DateTime addMicroseconds(qint64 us) const { return fromMicrosecondsSinceEpoch(m_us + us, m_utc); }
    DateTime addMilliseconds(qint64 ms) const { return addMicroseconds(ms * 1000); }
    // Adds whole calendar days in the record's own time (local days keep
    // their wall-clock time across a change of offset).
    DateTime addDays(int days) const;

    // Calendar fields in the record's own time (local or UTC).
    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond, weekday;
    };
    Fields fields() const;
    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }

    QDateTime toQDateTime() const;

    bool isBefore(const DateTime &o) const { return m_us < o.m_us; }
    bool isAfter(const DateTime &o) const { return m_us > o.m_us; }
    bool isAtSameMomentAs(const DateTime &o) const { return m_us == o.m_us; }
    // Orders instants; the local/UTC flag plays no part.
    int compareTo(const DateTime &o) const { return m_us < o.m_us ? -1 : (m_us > o.m_us ? 1 : 0); }

    // Equal when the instant and the local/UTC flag are equal.
    friend bool operator==(const DateTime &a, const DateTime &b) = default;

private:
    qint64 m_us = 0;
    bool m_utc = false;
};

QDebug operator<<(QDebug d, const DateTime &dt);
