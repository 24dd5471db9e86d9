#include "base/date_time.h"

#include <QDebug>
#include <QTimeZone>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <limits>
#include <memory>
#include <unordered_map>

namespace {

constexpr qint64 kUsPerSecond = 1000000;
constexpr qint64 kUsPerDay = 86400 * kUsPerSecond;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool fieldsValid(int year, int month, int day, int hour, int minute, int second, int ms, int us)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) && hour >= 0 && hour <= 23
           && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && ms >= 0 && ms <= 999 && us >= 0
           && us <= 999;
}

qint64 systemOffsetForInstant(qint64 minuteKey)
{
    return QDateTime::fromMSecsSinceEpoch(minuteKey * 60000, Qt::LocalTime).offsetFromUtc();
}

// Local wall-clock minute to UTC offset, computed through the system's time
// zone data. Zone changes fall on whole minutes, so the offset is constant
// within one local minute; the caches below keep what was asked.
qint64 computeOffsetForLocalWall(qint64 minuteKey)
{
    int y, m, d;
    civilFromDays(floorDiv(minuteKey, 1440), y, m, d);
    const int minuteOfDay = int(floorMod(minuteKey, 1440));
    const QDateTime local(QDate(y, m, d), QTime(minuteOfDay / 60, minuteOfDay % 60), Qt::LocalTime);
    if (local.isValid())
        return local.offsetFromUtc();
    // A wall time skipped by a change to summer time stands for the first
    // instant after the change: it is read with the offset in force before
    // the change (a day earlier), so a skipped midnight is the day's first
    // local instant and a skipped 02:30 reads as 03:30.
    return systemOffsetForInstant(minuteKey - 1440);
}

constexpr qint64 kMixed = std::numeric_limits<qint64>::min();

// Spans of time known to keep one offset, so that the system (whose every
// answer may cost a read of the zone file) is asked about once per day: a
// UTC day whose start has the same offset as the next day's start has it
// throughout, as no zone changes its offset twice within two days. A day
// with a change is asked hour by hour (first and last minutes), and an hour
// with a change minute by minute.
struct InstantSpans {
    std::unordered_map<qint64, qint64> dayStarts;
    std::unordered_map<qint64, qint64> days;
    std::unordered_map<qint64, qint64> hours;
};

// The offset of the UTC day of minuteKey, or kMixed; remembered.
qint64 dayOffset(InstantSpans &spans, qint64 minuteKey)
{
    const qint64 day = floorDiv(minuteKey, 1440);
    auto it = spans.days.find(day);
    if (it == spans.days.end()) {
        const auto startOf = [&](qint64 d) {
            auto start = spans.dayStarts.find(d);
            if (start == spans.dayStarts.end())
                start = spans.dayStarts.emplace(d, systemOffsetForInstant(d * 1440)).first;
            return start->second;
        };
        const qint64 first = startOf(day);
        const qint64 next = startOf(day + 1);
        it = spans.days.emplace(day, first == next ? first : kMixed).first;
    }
    return it->second;
}

// The offset of the hour of minuteKey, or kMixed; remembered.
qint64 hourOffset(InstantSpans &spans, qint64 minuteKey)
{
    const qint64 hour = floorDiv(minuteKey, 60);
    auto it = spans.hours.find(hour);
    if (it == spans.hours.end()) {
        const qint64 first = systemOffsetForInstant(hour * 60);
        const qint64 last = systemOffsetForInstant(hour * 60 + 59);
        it = spans.hours.emplace(hour, first == last ? first : kMixed).first;
    }
    return it->second;
}

qint64 computeOffsetForInstant(qint64 minuteKey)
{
    static thread_local std::unique_ptr<InstantSpans> spans;
    if (!spans || spans->dayStarts.size() + spans->days.size() + spans->hours.size() > 200000)
        spans = std::make_unique<InstantSpans>();
    const qint64 day = dayOffset(*spans, minuteKey);
    if (day != kMixed)
        return day;
    const qint64 hour = hourOffset(*spans, minuteKey);
    return hour != kMixed ? hour : systemOffsetForInstant(minuteKey);
}

qint64 offsetForInstant(qint64 us);

// A wall minute whose zone keeps one offset over every instant it could
// stand for (offsets lie within 14 hours of UTC) has that offset; only the
// minutes near a change (skipped or repeated wall times) are asked of the
// system one by one. The same holds for a whole wall hour when the instants
// around all its minutes keep one offset; each thread remembers its hours.
qint64 computeOffsetForLocalWallQuickly(qint64 minuteKey)
{
    constexpr qint64 kReachMinutes = 14 * 60 + 1;
    static thread_local std::unique_ptr<std::unordered_map<qint64, qint64>> hours;
    if (!hours || hours->size() > 200000)
        hours = std::make_unique<std::unordered_map<qint64, qint64>>();
    const qint64 hourKey = floorDiv(minuteKey, 60);
    auto hour = hours->find(hourKey);
    if (hour == hours->end()) {
        const qint64 before = offsetForInstant((hourKey * 60 - kReachMinutes) * 60 * kUsPerSecond);
        const qint64 after = offsetForInstant((hourKey * 60 + 59 + kReachMinutes) * 60 * kUsPerSecond);
        hour = hours->emplace(hourKey, before == after ? before : kMixed).first;
    }
    if (hour->second != kMixed)
        return hour->second;
    const qint64 before = offsetForInstant((minuteKey - kReachMinutes) * 60 * kUsPerSecond);
    const qint64 after = offsetForInstant((minuteKey + kReachMinutes) * 60 * kUsPerSecond);
    if (before == after)
        return before;
    // Near a change the wall minute stands for the instants whose own offset
    // shows it again. A repeated minute takes the earlier of its two
    // instants, whatever the system's mktime guessed last; a skipped one
    // takes the system's answer.
    const auto showsWall = [&](qint64 offsetSeconds) {
        return offsetForInstant((minuteKey * 60 - offsetSeconds) * kUsPerSecond) == offsetSeconds;
    };
    const bool beforeFits = showsWall(before), afterFits = showsWall(after);
    if (beforeFits && afterFits)
        return std::max(before, after);
    if (beforeFits)
        return before;
    if (afterFits)
        return after;
    return computeOffsetForLocalWall(minuteKey);
}

// The last minutes asked, in a small direct-mapped table in front of the
// spans above.
struct OffsetTable {
    static constexpr int kSize = 4096;
    qint64 keys[kSize];
    qint64 offsets[kSize];
    OffsetTable()
    {
        for (qint64 &k : keys)
            k = std::numeric_limits<qint64>::min();
    }
    // Dates often share their time of day, so their minute keys differ by
    // multiples of 1440; Fibonacci hashing spreads them over the table.
    static int slotOf(qint64 minuteKey) { return int((quint64(minuteKey) * 0x9E3779B97F4A7C15ull) >> 52); }
    template <typename Compute>
    qint64 lookup(qint64 minuteKey, Compute compute)
    {
        const int slot = slotOf(minuteKey);
        if (keys[slot] != minuteKey) {
            offsets[slot] = compute(minuteKey);
            keys[slot] = minuteKey;
        }
        return offsets[slot];
    }
};

// Each thread makes its tables the first time it asks: tables held in the
// thread storage itself (64 KB) would be set up for every thread that
// starts, one that never reads a date included.

// The thread's table of local minutes, once made; its owner below clears it
// when the thread ends. A plain pointer, so that the minutes found there
// (nearly every date read) cost a few instructions.
thread_local OffsetTable *localMinutes = nullptr;

struct LocalMinutesOwner {
    std::unique_ptr<OffsetTable> table;
    ~LocalMinutesOwner() { localMinutes = nullptr; }
};

Q_NEVER_INLINE qint64 offsetForLocalMinuteMissed(qint64 minuteKey)
{
    static thread_local LocalMinutesOwner owner;
    if (!owner.table) {
        owner.table = std::make_unique<OffsetTable>();
        localMinutes = owner.table.get();
    }
    return owner.table->lookup(minuteKey, computeOffsetForLocalWallQuickly);
}

// The offset of a local wall minute (minutes since 1970-01-01 00:00 of the
// wall clock).
inline qint64 offsetForLocalMinute(qint64 minuteKey)
{
    if (const OffsetTable *table = localMinutes) {
        const int slot = OffsetTable::slotOf(minuteKey);
        if (table->keys[slot] == minuteKey)
            return table->offsets[slot];
    }
    return offsetForLocalMinuteMissed(minuteKey);
}

qint64 offsetForLocalWall(qint64 wallUs) { return offsetForLocalMinute(floorDiv(wallUs, 60 * kUsPerSecond)); }

qint64 offsetForInstant(qint64 us)
{
    static thread_local std::unique_ptr<OffsetTable> table;
    if (!table)
        table = std::make_unique<OffsetTable>();
    return table->lookup(floorDiv(us, 60 * kUsPerSecond), computeOffsetForInstant);
}

qint64 wallMicros(int year, int month, int day, int hour, int minute, int second, int ms, int us)
{
    return daysFromCivil(year, month, day) * kUsPerDay + ((qint64(hour) * 60 + minute) * 60 + second) * kUsPerSecond
           + qint64(ms) * 1000 + us;
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 us, bool utc)
{
    DateTime dt;
    dt.m_us = us;
    dt.m_utc = utc;
    return dt;
}

std::optional<DateTime> DateTime::local(int year, int month, int day, int hour, int minute, int second, int ms, int us)
{
    if (!fieldsValid(year, month, day, hour, minute, second, ms, us))
        return std::nullopt;
    const qint64 wall = wallMicros(year, month, day, hour, minute, second, ms, us);
    return fromMicrosecondsSinceEpoch(wall - offsetForLocalWall(wall) * kUsPerSecond, false);
}

std::optional<DateTime> DateTime::utcFields(int year, int month, int day, int hour, int minute, int second, int ms,
                                            int us)
{
    if (!fieldsValid(year, month, day, hour, minute, second, ms, us))
        return std::nullopt;
    return fromMicrosecondsSinceEpoch(wallMicros(year, month, day, hour, minute, second, ms, us), true);
}

DateTime DateTime::fromQDateTime(const QDateTime &dt)
{
    return fromMicrosecondsSinceEpoch(dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC);
}

qint64 DateTime::millisecondsSinceEpoch() const { return floorDiv(m_us, 1000); }

DateTime::Fields DateTime::fields() const
{
    qint64 wall = m_us;
    if (!m_utc)
        wall += offsetForInstant(m_us) * kUsPerSecond;
    const qint64 days = floorDiv(wall, kUsPerDay);
    qint64 rest = wall - days * kUsPerDay;
    Fields f{};
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = int(rest / (3600 * kUsPerSecond));
    rest %= 3600 * kUsPerSecond;
    f.minute = int(rest / (60 * kUsPerSecond));
    rest %= 60 * kUsPerSecond;
    f.second = int(rest / kUsPerSecond);
    rest %= kUsPerSecond;
    f.millisecond = int(rest / 1000);
    f.microsecond = int(rest % 1000);
    f.weekday = int(floorMod(days + 3, 7)) + 1; // 1 = Monday, 1970-01-01 was a Thursday
    return f;
}

DateTime DateTime::addDays(int days) const
{
    if (m_utc)
        return addMicroseconds(qint64(days) * kUsPerDay);
    const Fields f = fields();
    int y, m, d;
    civilFromDays(daysFromCivil(f.year, f.month, f.day) + days, y, m, d);
    return local(y, m, d, f.hour, f.minute, f.second, f.millisecond, f.microsecond)
        .value_or(addMicroseconds(qint64(days) * kUsPerDay));
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), m_utc ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::toIso8601() const
{
    // Written into a buffer of its own: dates are written by the ten
    // thousand in reports and lists.
    const Fields f = fields();
    char16_t text[40];
    int n = 0;
    const auto two = [&](int v) {
        text[n++] = char16_t(u'0' + v / 10);
        text[n++] = char16_t(u'0' + v % 10);
    };
    const auto three = [&](int v) {
        text[n++] = char16_t(u'0' + v / 100);
        two(v % 100);
    };
    const auto put = [&](qint64 v, int width) {
        char16_t digits[20];
        int k = 0;
        do {
            digits[k++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = k; i < width; ++i)
            text[n++] = u'0';
        while (k > 0)
            text[n++] = digits[--k];
    };
    if (f.year >= 0 && f.year <= 9999) {
        put(f.year, 4);
    } else {
        text[n++] = f.year < 0 ? u'-' : u'+';
        put(std::abs(qint64(f.year)), 6);
    }
    // The other fields are in range: two or three digits each.
    text[n++] = u'-';
    two(f.month);
    text[n++] = u'-';
    two(f.day);
    text[n++] = u'T';
    two(f.hour);
    text[n++] = u':';
    two(f.minute);
    text[n++] = u':';
    two(f.second);
    text[n++] = u'.';
    three(f.millisecond);
    if (f.microsecond != 0)
        three(f.microsecond);
    if (m_utc)
        text[n++] = u'Z';
    return QString(reinterpret_cast<const QChar *>(text), n);
}

namespace {

// A tiny cursor over the text: the reader accepts exactly
//   [+-]?\d{4,6} -? \d\d -? \d\d
//   ( [ T] \d\d ( :? \d\d ( :? \d\d ([.,]\d+)? )? )?
//     ( ' '? [zZ] | ' '? [-+] \d\d ( :? \d\d )? )? )?
struct Cursor {
    const QChar *p;
    const QChar *end;
    bool atEnd() const { return p == end; }
    bool peek(char c) const { return p != end && *p == QLatin1Char(c); }
    bool accept(char c)
    {
        if (peek(c)) {
            ++p;
            return true;
        }
        return false;
    }
    bool isDigit(qsizetype ahead = 0) const
    {
        return end - p > ahead && p[ahead].unicode() >= '0' && p[ahead].unicode() <= '9';
    }
    int digits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 10 + (p++->unicode() - '0');
        return v;
    }
    bool twoDigits(int &out)
    {
        if (!isDigit(0) || !isDigit(1))
            return false;
        out = digits(2);
        return true;
    }
};

} // namespace

static std::optional<DateTime> parseAfterYear(Cursor c, int year);

namespace {

// The written form's characters are checked and read four at a time: four
// UTF-16 characters make a 64-bit word of four 16-bit lanes, the first
// character in the lowest lane.
constexpr quint64 kLanes = 0x0001000100010001ull;

quint64 fourAt(const char16_t *p)
{
    return quint64(p[0]) | quint64(p[1]) << 16 | quint64(p[2]) << 32 | quint64(p[3]) << 48;
}

// What four characters must be: 'd' a digit, any other character itself.
struct Shape {
    quint64 expected = 0; // '0' in a digit's lane, else the character
    quint64 mask = 0;     // the bits that may differ from expected
    constexpr explicit Shape(const char (&chars)[5])
    {
        for (int i = 0; i < 4; ++i) {
            const bool digit = chars[i] == 'd';
            expected |= quint64(digit ? u'0' : char16_t(chars[i])) << (16 * i);
            mask |= quint64(digit ? 0xfff0 : 0xffff) << (16 * i);
        }
    }
};

// The four characters at p against shape: each digit's value stays in its
// lane (the other lanes hold zero), and any character out of shape sets a
// bit of bad. A digit's lane holds 0 to 15 once its high bits are clear,
// and adding 6 reaches bit 4 for 10 to 15; a lane that already failed may
// carry into its neighbour, which changes nothing.
quint64 digitsIn(const char16_t *p, const Shape &shape, quint64 &bad)
{
    const quint64 v = fourAt(p) ^ shape.expected;
    bad |= (v & shape.mask) | ((v + 6 * kLanes) & (0x10 * kLanes));
    return v;
}

// Lane i of v. tensOf(v) holds in lane i the two-digit number of lanes i
// and i + 1 of v.
int lane(quint64 v, int i) { return int((v >> (16 * i)) & 0xffff); }
quint64 tensOf(quint64 v) { return v * 10 + (v >> 16); }

// Days since 1970-01-01 of a valid date of the years 0 to 9999: the count
// of daysFromCivil moved 400 years on, so that every division is of a
// positive number.
qint64 daysFromWrittenDate(int year, int month, int day)
{
    const unsigned y = unsigned(year) + 400 - (month <= 2);
    const unsigned era = y / 400;
    const unsigned yoe = y - era * 400;
    const unsigned doy = (153 * unsigned(month + (month > 2 ? -3 : 9)) + 2) / 5 + unsigned(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468 - 146097;
}

// What the written-form reader made of a text.
enum class Written {
    Local,  // a local time, wall clock in microseconds
    Utc,    // a UTC time
    NoDate, // the written form, naming a date or time that does not exist
    Other,  // some other form, for the general reader
};

// The fields of a date of the written form, checked and made into its
// wall-clock time in microseconds (us) and minute (minuteKey).
inline Written writtenFields(int y, int mo, int d, int h, int mi, int sec, int ms, int micro, bool utc, qint64 &us,
                             qint64 &minuteKey)
{
    if (h == 24)
        return Written::Other; // the general reader handles the end of the day
    if (unsigned(mo - 1) >= 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
        return Written::NoDate;
    minuteKey = daysFromWrittenDate(y, mo, d) * 1440 + h * 60 + mi;
    us = minuteKey * 60 * kUsPerSecond + (qint64(sec) * 1000 + ms) * 1000 + micro;
    return utc ? Written::Utc : Written::Local;
}

#if defined(__SSE2__)
// yyyy-MM-ddTHH:mm:ss.zzz, the form of almost every stored date, read eight
// characters at a time: characters 0-7, 8-15 and 15-22, one 16-bit lane
// each. Taking from each lane its expected character ('0' for a digit)
// leaves a digit's value, or zero for a separator; any other remainder is
// a character out of shape. Lanes are then multiplied in pairs and added
// (10 for a tens digit, 1 for a units digit, 0 for a separator), which
// makes the two-digit numbers.
Written readMillisecondForm(const char16_t *p, bool utc, qint64 &us, qint64 &minuteKey)
{
    const __m128i a = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                    _mm_setr_epi16('0', '0', '0', '0', '-', '0', '0', '-'));
    const __m128i b = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8)),
                                    _mm_setr_epi16('0', '0', 'T', '0', '0', ':', '0', '0'));
    const __m128i c = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 15)),
                                    _mm_setr_epi16('0', ':', '0', '0', '.', '0', '0', '0'));
    // The largest remainder each lane may keep: 9 for a digit, 0 for a
    // separator (unsigned: a character below the expected one wraps round).
    const __m128i over = _mm_or_si128(_mm_or_si128(_mm_subs_epu16(a, _mm_setr_epi16(9, 9, 9, 9, 0, 9, 9, 0)),
                                                   _mm_subs_epu16(b, _mm_setr_epi16(9, 9, 0, 9, 9, 0, 9, 9))),
                                      _mm_subs_epu16(c, _mm_setr_epi16(9, 0, 9, 9, 0, 9, 9, 9)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xffff)
        return Written::Other;
    alignas(16) qint32 fa[4], fb[4], fc[4];
    // "yyyy-MM-": yy, yy, M0 * 10, M1
    _mm_store_si128(reinterpret_cast<__m128i *>(fa), _mm_madd_epi16(a, _mm_setr_epi16(10, 1, 10, 1, 0, 10, 1, 0)));
    // "ddTHH:mm": dd, H0 * 10, H1, mm
    _mm_store_si128(reinterpret_cast<__m128i *>(fb), _mm_madd_epi16(b, _mm_setr_epi16(10, 1, 0, 10, 1, 0, 10, 1)));
    // "m:ss.zzz": 0, ss, z0 * 100, z1 * 10 + z2
    _mm_store_si128(reinterpret_cast<__m128i *>(fc), _mm_madd_epi16(c, _mm_setr_epi16(0, 0, 10, 1, 0, 100, 10, 1)));
    return writtenFields(fa[0] * 100 + fa[1], fa[2] + fa[3], fb[0], fb[1] + fb[2], fb[3], fc[1], fc[2] + fc[3], 0, utc,
                         us, minuteKey);
}
#endif

// The form this program writes, read without the general reader:
// yyyy-MM-ddTHH:mm:ss, then optionally "." and 3 or 6 digits, then
// optionally "Z". Lists of thousands of payments are read date by date, so
// this path reads the fixed positions a few characters at a time and leaves
// the local offset to its caller. us receives the wall-clock time;
// minuteKey its minute.
Written readWrittenForm(QStringView text, qint64 &us, qint64 &minuteKey)
{
    const qsizetype n = text.size();
    if (n < 19 || n > 27)
        return Written::Other;
    const char16_t *p = text.utf16();
    const bool utc = p[n - 1] == u'Z';
    const qsizetype body = utc ? n - 1 : n;
#if defined(__SSE2__)
    if (body == 23)
        return readMillisecondForm(p, utc, us, minuteKey);
#endif
    if (body != 19 && body != 23 && body != 26)
        return Written::Other;
    static constexpr Shape kYear("dddd"), kMonth("-dd-"), kDayHour("ddTd"), kHourMinute("dd:d"), kSecond("d:dd"),
        kMillis(".ddd"), kMicros("dddd");
    quint64 bad = 0;
    const quint64 year = digitsIn(p, kYear, bad);
    const quint64 month = digitsIn(p + 4, kMonth, bad);
    const quint64 day = digitsIn(p + 8, kDayHour, bad);
    const quint64 hour = digitsIn(p + 11, kHourMinute, bad);
    const quint64 minute = digitsIn(p + 14, kHourMinute, bad);
    const quint64 second = digitsIn(p + 15, kSecond, bad);
    int ms = 0, micro = 0;
    if (body >= 23) {
        const quint64 millis = digitsIn(p + 19, kMillis, bad);
        ms = lane(tensOf(millis), 1) * 10 + lane(millis, 3);
        if (body == 26) {
            const quint64 micros = digitsIn(p + 22, kMicros, bad);
            micro = lane(tensOf(micros), 1) * 10 + lane(micros, 3);
        }
    }
    if (bad)
        return Written::Other;
    const quint64 yearTens = tensOf(year);
    return writtenFields(lane(yearTens, 0) * 100 + lane(yearTens, 2), lane(tensOf(month), 1), lane(tensOf(day), 0),
                         lane(tensOf(hour), 0), lane(tensOf(minute), 0), lane(tensOf(second), 2), ms, micro, utc, us,
                         minuteKey);
}

// Every form but the written one.
Q_NEVER_INLINE std::optional<DateTime> parseGenerally(QStringView text);
} // namespace

std::optional<DateTime> DateTime::parse(QStringView text)
{
    qint64 wall = 0, minuteKey = 0;
    switch (readWrittenForm(text, wall, minuteKey)) {
    case Written::Local:
        return fromMicrosecondsSinceEpoch(wall - offsetForLocalMinute(minuteKey) * kUsPerSecond, false);
    case Written::Utc: return fromMicrosecondsSinceEpoch(wall, true);
    case Written::NoDate: return std::nullopt;
    case Written::Other: break;
    }
    return parseGenerally(text);
}

namespace {
std::optional<DateTime> parseGenerally(QStringView text)
{
    Cursor c{text.constData(), text.constData() + text.size()};
    int sign = 1;
    if (c.accept('-'))
        sign = -1;
    else
        c.accept('+');
    qsizetype run = 0;
    while (c.isDigit(run))
        ++run;
    // The year takes four to six digits; like a greedy pattern that backs
    // off, try the longest first so that a basic form such as 20240115 still
    // leaves its month and day.
    for (int yearDigits = int(std::min<qsizetype>(run, 6)); yearDigits >= 4; --yearDigits) {
        Cursor rest = c;
        const int year = sign * rest.digits(yearDigits);
        if (auto result = parseAfterYear(rest, year))
            return result;
    }
    return std::nullopt;
}
} // namespace

static std::optional<DateTime> parseAfterYear(Cursor c, int year)
{
    int month, day;
    c.accept('-');
    if (!c.twoDigits(month))
        return std::nullopt;
    c.accept('-');
    if (!c.twoDigits(day))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, ms = 0, us = 0;
    bool hasZone = false;
    int offsetMinutes = 0;
    if (!c.atEnd()) {
        if (!c.accept('T') && !c.accept(' '))
            return std::nullopt;
        if (!c.twoDigits(hour))
            return std::nullopt;
        const QChar *mark = c.p;
        bool colon = c.accept(':');
        if (c.isDigit(0) && c.isDigit(1)) {
            c.twoDigits(minute);
            mark = c.p;
            colon = c.accept(':');
            if (c.isDigit(0) && c.isDigit(1)) {
                c.twoDigits(second);
                if ((c.peek('.') || c.peek(',')) && c.isDigit(1)) {
                    ++c.p;
                    int n = 0;
                    int fraction = 0;
                    while (c.isDigit(0)) {
                        if (n < 6)
                            fraction = fraction * 10 + (c.p->unicode() - '0');
                        ++c.p;
                        ++n;
                    }
                    for (; n < 6; ++n)
                        fraction *= 10;
                    ms = fraction / 1000;
                    us = fraction % 1000;
                }
            } else if (colon) {
                c.p = mark;
            }
        } else if (colon) {
            c.p = mark;
        }
        // Zone.
        const QChar *zoneStart = c.p;
        c.accept(' ');
        if (c.accept('Z') || c.accept('z')) {
            hasZone = true;
        } else if (c.peek('+') || c.peek('-')) {
            const int zsign = c.accept('-') ? -1 : (c.accept('+'), 1);
            int zh = 0, zm = 0;
            if (!c.twoDigits(zh))
                return std::nullopt;
            const QChar *m2 = c.p;
            const bool zcolon = c.accept(':');
            if (!c.twoDigits(zm)) {
                if (zcolon)
                    c.p = m2;
                zm = 0;
            }
            hasZone = true;
            offsetMinutes = zsign * (zh * 60 + zm);
        } else {
            c.p = zoneStart;
        }
        if (!c.atEnd())
            return std::nullopt;
    }
    if (hour == 24 && minute == 0 && second == 0 && ms == 0 && us == 0) {
        // 24:00 is the end of the day, that is midnight of the next day.
        const auto midnight = hasZone ? DateTime::utcFields(year, month, day) : DateTime::local(year, month, day);
        if (!midnight)
            return std::nullopt;
        if (hasZone)
            return midnight->addMicroseconds(kUsPerDay - qint64(offsetMinutes) * 60 * kUsPerSecond);
        return midnight->addDays(1);
    }
    if (!hasZone)
        return DateTime::local(year, month, day, hour, minute, second, ms, us);
    if (!fieldsValid(year, month, day, hour, minute, second, ms, us))
        return std::nullopt;
    const qint64 wall = wallMicros(year, month, day, hour, minute, second, ms, us);
    return DateTime::fromMicrosecondsSinceEpoch(wall - qint64(offsetMinutes) * 60 * kUsPerSecond, true);
}

QDebug operator<<(QDebug d, const DateTime &dt)
{
    QDebugStateSaver saver(d);
    d.nospace() << "DateTime(" << dt.toIso8601() << ')';
    return d;
}
