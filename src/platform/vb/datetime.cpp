/*
 * Reads, writes and computes dates on a floating clock: a QDateTime marked Qt::UTC stands for the
 * time as written, so no time zone or daylight saving shifts it. Serials and times without a date
 * count from day zero, 30 December 1899. Text is tried first in the fixed storage form, then split
 * into tokens and sorted out by parseGeneral. The short date pattern is one value for the whole
 * process: it decides the order of ambiguous dates when reading and the form when writing, so
 * SetShortDateFormat changes both. Functions that take a QVariant pass it through CDate and so
 * raise its errors.
 */
#include "datetime.h"

#include "platform/vb/convert.h"
#include "platform/vb/detail.h"
#include "platform/vb/error.h"

#include <array>
#include <cmath>
#include <vector>

namespace vb {

namespace {

constexpr qint64 SecondsPerDay = 86400;

// A static inside the function is built on first use, so code that runs during start-up can call
// it too.
const QDate &zeroDay()
{
    static const QDate d(1899, 12, 30);
    return d;
}

using detail::MonthNames;
using detail::DayNames;

// The years the date functions accept. The validity test comes first, as an invalid date has no
// usable year.
bool inRange(const QDate &d)
{
    return d.isValid() && d.year() >= 100 && d.year() <= 9999;
}

// Sunday = 1 ... Saturday = 7.
int vbDayOfWeek(const QDate &d)
{
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0, so Sunday gives 1,
    // Monday 2 and Saturday 7.
    return d.dayOfWeek() % 7 + 1;
}

// The regional short date, read once from its pattern into the parts it writes.
struct ShortDate
{
    // The order the parser falls back on when the numbers themselves do not show which one is the
    // year or the month.
    enum Order { DayMonthYear, MonthDayYear, YearMonthDay };
    struct Part
    {
        char what; // 'd' day, 'm' month, 'y' year, '"' literal text
        // The length of the run of letters, which selects padding or a name; 0 for literal text.
        int count;
        QString literal;
    };
    QString pattern;
    std::vector<Part> parts;
    Order order = DayMonthYear;
};

// The parts of a short date pattern; false when it is none (see SetShortDateFormat).
bool readShortDate(const QString &pattern, ShortDate &out)
{
    // Filled apart from out, so a refused pattern leaves the caller's value untouched.
    ShortDate sd;
    sd.pattern = pattern;
    // Positions in parts, with -1 for not seen yet. They serve to refuse a second day, month or
    // year, and to find the order at the end.
    int dayAt = -1, monthAt = -1, yearAt = -1;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is not closed takes the rest of the pattern as literal text.
            const qsizetype stop = end < 0 ? n : end;
            sd.parts.push_back({'"', 0, pattern.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // The character after a backslash is literal, even a letter; a backslash at the very
            // end adds nothing.
            if (i + 1 < n)
                sd.parts.push_back({'"', 0, pattern.mid(i + 1, 1)});
            i += 2;
            continue;
        }
        if (!c.isLetter()) {
            sd.parts.push_back({'"', 0, QString(c)});
            ++i;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype j = i + 1;
        // Joins a run of one letter in either case, so "MM" and "mm" mean the same.
        while (j < n && pattern[j].toLower() == lower)
            ++j;
        const int count = int(j - i);
        const int at = int(sd.parts.size());
        switch (lower.unicode()) {
        case 'd':
            // One or two letters are the day number and may occur once. Three or four are the
            // weekday's name, which may repeat and does not count as the day.
            if (count > 4 || (count <= 2 && dayAt >= 0))
                return false;
            if (count <= 2)
                dayAt = at;
            break;
        case 'm':
            // The month may be a number or a name, but there is one at most.
            if (count > 4 || monthAt >= 0)
                return false;
            monthAt = at;
            break;
        case 'y':
            if ((count != 2 && count != 4) || yearAt >= 0)
                return false;
            yearAt = at;
            break;
        default: return false;
        }
        sd.parts.push_back({char(lower.unicode()), count, {}});
        i = j;
    }
    // All three parts are required, since a date written without one of them could not be read
    // back.
    if (dayAt < 0 || monthAt < 0 || yearAt < 0)
        return false;
    // Compares positions in parts: "d/m/yyyy" has the day at 0 and the month at 2 and keeps the
    // default, "m/d/yyyy" has them the other way round.
    if (yearAt < monthAt && yearAt < dayAt)
        sd.order = ShortDate::YearMonthDay;
    else if (monthAt < dayAt)
        sd.order = ShortDate::MonthDayYear;
    out = std::move(sd);
    return true;
}

// Holds the pattern in force, starting as d/mm/yyyy. It returns a reference because
// SetShortDateFormat assigns through it.
ShortDate &shortDate()
{
    static ShortDate sd = [] {
        ShortDate first;
        readShortDate(QStringLiteral("d/mm/yyyy"), first);
        return first;
    }();
    return sd;
}

// Callers compute remainders of 7 with the result, so it has to be a real weekday and not the "use
// system" value.
int checkedFirstDay(int firstDayOfWeek)
{
    if (firstDayOfWeek == vbUseSystemDayOfWeek)
        return vbMonday; // the regional settings start the week on Monday
    if (firstDayOfWeek < vbSunday || firstDayOfWeek > vbSaturday)
        detail::raise(err::InvalidProcedureCall);
    return firstDayOfWeek;
}

// The first day of the week that holds d.
QDate weekStart(const QDate &d, int firstDayOfWeek)
{
    // Adding 7 keeps the remainder from going negative. With weeks from Monday (2), a Sunday (1)
    // goes back (1 - 2 + 7) % 7 = 6 days.
    return d.addDays(-((vbDayOfWeek(d) - firstDayOfWeek + 7) % 7));
}

// The first day of week 1 of a year.
QDate firstWeekStart(int year, int firstDayOfWeek, int firstWeekOfYear)
{
    const QDate jan1(year, 1, 1);
    const QDate start = weekStart(jan1, firstDayOfWeek);
    const qint64 daysBefore = start.daysTo(jan1); // days of that week in the year before
    // 1 January 2010 was a Friday. With weeks from Monday, its week starts on 28 December and has
    // 4 days in the old year; 3 days are left, too few for vbFirstFourDays, so week 1 starts on 4
    // January. The default keeps 28 December.
    switch (firstWeekOfYear) {
    case vbFirstFourDays: return 7 - daysBefore >= 4 ? start : start.addDays(7);
    case vbFirstFullWeek: return daysBefore == 0 ? start : start.addDays(7);
    default: return start;
    }
}

int weekOfYear(const QDate &d, int firstDayOfWeek, int firstWeekOfYear)
{
    if (firstWeekOfYear == vbUseSystem)
        firstWeekOfYear = vbFirstJan1;
    if (firstWeekOfYear < vbFirstJan1 || firstWeekOfYear > vbFirstFullWeek)
        detail::raise(err::InvalidProcedureCall);
    QDate first = firstWeekStart(d.year(), firstDayOfWeek, firstWeekOfYear);
    // Days ahead of week 1 are counted in the year before: under vbFirstFourDays with weeks from
    // Monday, 1 January 2010 is week 53, counted from 29 December 2008. Days late in December stay
    // in their own year's count.
    if (d < first)
        first = firstWeekStart(d.year() - 1, firstDayOfWeek, firstWeekOfYear);
    return int(first.daysTo(weekStart(d, firstDayOfWeek)) / 7) + 1;
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Case and outer blanks are ignored. Easily confused: "m" is the month and "n" the minute, "yyyy"
// the year and "y" the day of the year.
Interval interval(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yyyy"))
        return Interval::Year;
    if (t == QLatin1String("q"))
        return Interval::Quarter;
    if (t == QLatin1String("m"))
        return Interval::Month;
    if (t == QLatin1String("y"))
        return Interval::DayOfYear;
    if (t == QLatin1String("d"))
        return Interval::Day;
    if (t == QLatin1String("w"))
        return Interval::Weekday;
    if (t == QLatin1String("ww"))
        return Interval::Week;
    if (t == QLatin1String("h"))
        return Interval::Hour;
    if (t == QLatin1String("n"))
        return Interval::Minute;
    if (t == QLatin1String("s"))
        return Interval::Second;
    detail::raise(err::InvalidProcedureCall);
}

// Seconds since the zero date on the floating clock.
qint64 secondsOf(const QDateTime &dt)
{
    // Unlike a serial, this count runs evenly through day zero: 29 December 1899 at 6:00 is -86400
    // + 21600 = -64800. Milliseconds are dropped.
    return zeroDay().daysTo(dt.date()) * SecondsPerDay + dt.time().msecsSinceStartOfDay() / 1000;
}

QDateTime fromSeconds(qint64 seconds)
{
    qint64 days = seconds / SecondsPerDay;
    qint64 rest = seconds % SecondsPerDay;
    // Division cuts toward zero, so a negative rest borrows a day: -64800 becomes 21600 seconds on
    // day -1, which is 6:00 on 29 December 1899.
    if (rest < 0) {
        rest += SecondsPerDay;
        --days;
    }
    return QDateTime(zeroDay().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest * 1000)),
                     Qt::UTC);
}

QDateTime addMonths(const QDateTime &dt, qint64 months)
{
    const QDate d = dt.date();
    // Counts months from zero so that years carry by plain division. 31 January 2010 plus one
    // month is 24121, which gives year 2010 and month 2.
    const qint64 total = qint64(d.year()) * 12 + (d.month() - 1) + months;
    // Checked while still 64 bits wide, before the casts to int could cut a large count.
    if (total < 100 * 12 || total > 9999 * 12 + 11)
        detail::raise(err::InvalidProcedureCall);
    const int year = int(total / 12);
    const int month = int(total % 12) + 1;
    // A day the target month lacks becomes its last day, so 31 January goes to 28 February and
    // does not spill into March.
    const int day = std::min(d.day(), QDate(year, month, 1).daysInMonth());
    return QDateTime(QDate(year, month, day), dt.time(), Qt::UTC);
}

// ---- reading dates from text ----

struct Token
{
    // Weekday carries no value: a day name is accepted but not compared with the date.
    enum Type { Number, Month, Weekday, Am, Pm, Colon, Separator } type;
    int value = 0;
    // Tells "10" from "0010", which decides whether a number is a short year.
    int length = 0; // digits of a number
};

// Compares the first length letters of name, without regard to case. The caller keeps length
// within the name, which lets nameIndex match shortened words.
bool equalsLatin1(QStringView word, const char *name, qsizetype length)
{
    if (word.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (word[i].toLower().unicode() != char16_t(QChar::toLower(char32_t(name[i]))))
            return false;
    }
    return true;
}

// A month or day name, whole or cut to three or more letters ("Jan", "Sept", "Wednes").
int nameIndex(QStringView word, const char *const *names, int count)
{
    // Shorter words are refused, as one or two letters could fit several names.
    if (word.size() < 3)
        return -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype n = qsizetype(qstrlen(names[i]));
        if (word.size() <= n && equalsLatin1(word, names[i], word.size()))
            return i;
    }
    return -1;
}

// Cuts the text into at most 24 tokens. It gives false for a character or word it does not know,
// so stray text spoils the whole date and is not skipped.
bool tokenize(QStringView text, std::array<Token, 24> &tokens, int &count)
{
    count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (count == int(tokens.size()))
            return false;
        Token &t = tokens[size_t(count)];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            int v = 0, len = 0;
            while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
                // Stops adding after six digits so that a long run cannot overflow v; the length
                // still counts on, and more than four digits are refused below.
                if (len < 6)
                    v = v * 10 + (text[i].unicode() - '0');
                ++len;
                ++i;
            }
            if (len > 4)
                return false;
            t = Token{Token::Number, v, len};
            ++count;
        } else if (c.isLetter()) {
            const qsizetype start = i;
            while (i < n && text[i].isLetter())
                ++i;
            const QStringView word = text.sliced(start, i - start);
            // "a.m." and "p.m."
            if (word.size() == 1 && i + 2 < n && text[i] == QLatin1Char('.') &&
                text[i + 1].toLower() == QLatin1Char('m') && text[i + 2] == QLatin1Char('.')) {
                // Skips ".m." and leaves word as the single letter, which the tests below accept
                // as am or pm. Otherwise the m would be read as a word of its own and refused.
                i += 3;
            }
            int m;
            if (equalsLatin1(word, "am", 2) || equalsLatin1(word, "a", 1)) {
                t = Token{Token::Am};
            } else if (equalsLatin1(word, "pm", 2) || equalsLatin1(word, "p", 1)) {
                t = Token{Token::Pm};
            } else if (equalsLatin1(word, "t", 1)) {
                // The T between a date and a time works like a blank.
                t = Token{Token::Separator};
            } else if ((m = nameIndex(word, MonthNames, 12)) >= 0) {
                t = Token{Token::Month, m + 1};
            } else if (equalsLatin1(word, "sept", 4)) {
                t = Token{Token::Month, 9};
            } else if (nameIndex(word, DayNames, 7) >= 0) {
                t = Token{Token::Weekday};
            } else {
                return false;
            }
            ++count;
        } else if (c == QLatin1Char(':')) {
            t = Token{Token::Colon};
            ++count;
            ++i;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
                   c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of separators count as one.
            if (count == 0 || tokens[size_t(count - 1)].type != Token::Separator) {
                t = Token{Token::Separator};
                ++count;
            }
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Short years fall in 1930 to 2029: 29 is 2029 and 30 is 1930. The digits typed decide, not the
// value, so "0029" stays year 29 and is refused later as out of range.
int windowYear(int year, int digits)
{
    if (digits <= 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

// Works in two passes: the tokens are first sorted into time parts and date elements in the order
// written, then the elements are given their roles. out is set only on success.
bool parseGeneral(QStringView text, QDateTime &out)
{
    std::array<Token, 24> tokens;
    int count = 0;
    if (!tokenize(text, tokens, count))
        return false;

    // Parts that are not written stay 0, so "4 PM" is 4:00:00 PM.
    int time[3] = {0, 0, 0};
    int timeParts = 0;
    int meridiem = 0; // 1 am, 2 pm
    struct Element
    {
        int value;
        int length;
        bool month;
    };
    Element date[3];
    int dateParts = 0;
    bool monthName = false;

    for (int i = 0; i < count; ++i) {
        const Token &t = tokens[size_t(i)];
        switch (t.type) {
        case Token::Number: {
            // A number belongs to the time when a colon follows, or when am or pm does, with or
            // without a separator between. Any other number is part of the date.
            const bool colon = i + 1 < count && tokens[size_t(i + 1)].type == Token::Colon;
            auto isMeridiem = [&](int k) {
                return k < count &&
                       (tokens[size_t(k)].type == Token::Am || tokens[size_t(k)].type == Token::Pm);
            };
            const bool hourAlone =
                isMeridiem(i + 1) ||
                (i + 2 < count && tokens[size_t(i + 1)].type == Token::Separator &&
                 isMeridiem(i + 2));
            if (colon || hourAlone) {
                if (timeParts > 0)
                    return false;
                time[timeParts++] = t.value;
                // Moves i along to the last number taken, so the outer loop does not see the
                // minutes and seconds again as date parts.
                while (i + 2 < count && tokens[size_t(i + 1)].type == Token::Colon &&
                       tokens[size_t(i + 2)].type == Token::Number) {
                    if (timeParts == 3)
                        return false;
                    time[timeParts++] = tokens[size_t(i + 2)].value;
                    i += 2;
                }
                // A colon left over after the last number, as in "16:30:", makes the text invalid.
                if (i + 1 < count && tokens[size_t(i + 1)].type == Token::Colon)
                    return false;
            } else {
                if (dateParts == 3)
                    return false;
                date[dateParts++] = Element{t.value, t.length, false};
            }
            break;
        }
        case Token::Month:
            // One month name at most; with the limit of three parts this leaves no more than two
            // numbers beside it, which numbers[2] below depends on.
            if (monthName || dateParts == 3)
                return false;
            monthName = true;
            date[dateParts++] = Element{t.value, 0, true};
            break;
        case Token::Am:
        case Token::Pm:
            // An am or pm needs a time before it and may occur once.
            if (timeParts == 0 || meridiem != 0)
                return false;
            meridiem = t.type == Token::Am ? 1 : 2;
            break;
        case Token::Weekday:
            // A weekday is accepted only ahead of the date, as in "Fri 01 Jan 2010".
            if (dateParts > 0)
                return false;
            break;
        // Colons that follow a number were used up above, so one met here has none before it, as
        // in ":30".
        case Token::Colon: return false;
        case Token::Separator: break;
        }
    }
    // Blank text, or a weekday alone, has neither a date nor a time.
    if (dateParts == 0 && timeParts == 0)
        return false;

    // Time of day.
    int hour = time[0];
    // On the 12-hour clock 12 stands for 0: 12 AM becomes 0, and 12 PM becomes 0 + 12 = 12.
    if (meridiem != 0) {
        if (hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        if (meridiem == 2)
            hour += 12;
    }
    if (hour > 23 || time[1] > 59 || time[2] > 59)
        return false;
    const QTime tod(hour, time[1], time[2]);

    // Date: in the order of the regional short date.
    QDate d = zeroDay();
    // Without date parts d stays day zero, and the result is a time alone.
    if (dateParts > 0) {
        const ShortDate::Order order = shortDate().order;
        int year = 0, month = 0, day = 0;
        // Three or more digits, or a value above 31, cannot be a day, so such a number is taken
        // for the year wherever it stands.
        auto yearLike = [](const Element &e) {
            return !e.month && (e.length >= 3 || e.value > 31);
        };
        if (monthName) {
            int numbers[2];
            const Element *numberElements[2];
            int n = 0;
            for (int k = 0; k < dateParts; ++k) {
                if (date[k].month)
                    month = date[k].value;
                else {
                    numberElements[n] = &date[k];
                    numbers[n++] = date[k].value;
                }
            }
            // The day comes first unless the first number alone looks like a year: "5 Jan 2010"
            // and "2010 Jan 5" are the same date, and "10 Jan 11" is 10 January 2011.
            if (n == 2) {
                if (yearLike(*numberElements[0]) && !yearLike(*numberElements[1])) {
                    year = windowYear(numbers[0], numberElements[0]->length);
                    day = numbers[1];
                } else {
                    day = numbers[0];
                    year = windowYear(numbers[1], numberElements[1]->length);
                }
            } else if (n == 1) {
                // "Jan 2010" means the first of that month, "5 Jan" that day in the current year.
                if (yearLike(*numberElements[0])) {
                    year = windowYear(numbers[0], numberElements[0]->length);
                    day = 1;
                } else {
                    day = numbers[0];
                    year = Date().date().year();
                }
            } else {
                return false;
            }
        } else if (dateParts == 3) {
            // A leading year is recognised by its look, or by a pattern that starts with the year
            // unless the last number looks like one. The rest is then month and day.
            if (yearLike(date[0]) ||
                (order == ShortDate::YearMonthDay && !yearLike(date[2]))) {
                year = windowYear(date[0].value, date[0].length);
                month = date[1].value;
                day = date[2].value;
            } else {
                // Read as day and month, then swapped for the other orders. Under d/m/yyyy
                // "1/25/2010" gives month 25 and day 1, which the swap below turns into 25
                // January.
                day = date[0].value;
                month = date[1].value;
                if (order != ShortDate::DayMonthYear)
                    std::swap(day, month);
                year = windowYear(date[2].value, date[2].length);
                // A "month" past 12 that can be the day is the day.
                if (month > 12 && day <= 12)
                    std::swap(day, month);
            }
        } else if (dateParts == 2) {
            // Two numbers are month and year if either looks like a year, with day 1; otherwise
            // they are day and month of the current year.
            if (yearLike(date[1])) {
                month = date[0].value;
                year = windowYear(date[1].value, date[1].length);
                day = 1;
            } else if (yearLike(date[0])) {
                year = windowYear(date[0].value, date[0].length);
                month = date[1].value;
                day = 1;
            } else {
                day = date[0].value;
                month = date[1].value;
                if (order != ShortDate::DayMonthYear)
                    std::swap(day, month);
                year = Date().date().year();
                if (month > 12 && day <= 12)
                    std::swap(day, month);
            }
        } else {
            return false;
        }
        // QDate is invalid for a day such as 31 February, so text is refused here where DateSerial
        // would roll over into March.
        d = QDate(year, month, day);
        if (!inRange(d))
            return false;
    }
    out = QDateTime(d, tod, Qt::UTC);
    return true;
}

// The caller makes sure that at + 1 lies inside the text. -1 marks a character other than 0 to 9.
int twoDigits(QStringView s, qsizetype at)
{
    const char16_t a = s[at].unicode(), b = s[at + 1].unicode();
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

// Collects the digits from the last to the first, then writes them out reversed and moves p past
// them. width is a minimum: 5 at width 2 gives "05", 2010 at width 1 stays whole. The value must
// not be negative.
void putDigits(char16_t *&p, int value, int width)
{
    char16_t buf[8];
    int n = 0;
    do {
        buf[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        *p++ = buf[--n];
}

// Declared ahead because parseDate uses it before its definition further down.
QDateTime storageForm(QStringView text);

} // namespace

namespace detail {

bool parseDate(QStringView text, QDateTime &out)
{
    const QStringView t = text.trimmed();
    // The storage form goes first, so yyyy-mm-dd reads the same under any regional pattern. An
    // invalid result just means another form, which parseGeneral then tries.
    out = storageForm(t);
    if (out.isValid())
        return true;
    return parseGeneral(t, out);
}

QString generalDate(const QDateTime &date)
{
    char16_t buf[32];
    char16_t *p = buf;
    const QDate d = date.date();
    const QTime t = date.time();
    // Day zero counts as no date, as in the runtime, so a value on it shows its time alone.
    const bool hasDate = d != zeroDay();
    const bool hasTime = t.msecsSinceStartOfDay() != 0;
    QString out;
    if (hasDate)
        out = shortDateText(d);
    // A date at midnight is written without a time. Midnight on day zero would leave nothing, so
    // it is written as "12:00:00 AM".
    if (hasTime || !hasDate) {
        if (hasDate)
            *p++ = u' ';
        const int h = t.hour() % 12;
        // Hours 0 and 12 both leave the remainder 0 and are shown as 12.
        putDigits(p, h == 0 ? 12 : h, 1);
        *p++ = u':';
        putDigits(p, t.minute(), 2);
        *p++ = u':';
        putDigits(p, t.second(), 2);
        *p++ = u' ';
        *p++ = t.hour() < 12 ? u'A' : u'P';
        *p++ = u'M';
    }
    // The buffer has no terminating zero, so its length is passed along.
    out.append(reinterpret_cast<const QChar *>(buf), p - buf);
    return out;
}

QString shortDateText(const QDate &date)
{
    QString out;
    out.reserve(16);
    for (const ShortDate::Part &part : shortDate().parts) {
        char16_t buf[8];
        char16_t *p = buf;
        switch (part.what) {
        case 'd':
            // The count is also the width: "d" writes 5 and "dd" writes 05. Longer runs write the
            // name, cut to three letters for a count of three.
            if (part.count <= 2)
                putDigits(p, date.day(), part.count);
            else
                out += part.count == 3 ? QLatin1String(DayNames[date.dayOfWeek() % 7], 3)
                                      : QLatin1String(DayNames[date.dayOfWeek() % 7]);
            break;
        case 'm':
            if (part.count <= 2)
                putDigits(p, date.month(), part.count);
            else
                out += part.count == 3 ? QLatin1String(MonthNames[date.month() - 1], 3)
                                      : QLatin1String(MonthNames[date.month() - 1]);
            break;
        // 2005 under "yy" leaves 5, which the width pads to "05".
        case 'y': putDigits(p, part.count == 2 ? date.year() % 100 : date.year(), part.count); break;
        default: out += part.literal; break;
        }
        // Adds nothing after a name or a literal, as p has not moved then.
        out.append(reinterpret_cast<const QChar *>(buf), p - buf);
    }
    return out;
}

} // namespace detail

bool SetShortDateFormat(const QString &pattern)
{
    // Read into a separate value first, so a refused pattern leaves the one in force as it was.
    ShortDate read;
    if (!readShortDate(pattern, read))
        return false;
    shortDate() = std::move(read);
    return true;
}

QString ShortDateFormat()
{
    return shortDate().pattern;
}

QDateTime zeroDate()
{
    return QDateTime(zeroDay(), QTime(0, 0), Qt::UTC);
}

// Parts outside their range give an invalid result; nothing carries over as it does in DateSerial
// and TimeSerial.
QDateTime makeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QDateTime Now()
{
    // The clock is read once, so the date and the time belong together even around midnight.
    // Milliseconds are left out.
    const QDateTime local = QDateTime::currentDateTime();
    const QTime t = local.time();
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

QDateTime Date()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
}

QDateTime Time()
{
    const QTime t = QTime::currentTime();
    return QDateTime(zeroDay(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

double toSerial(const QDateTime &date)
{
    const QDateTime dt = detail::floating(date);
    const double days = double(zeroDay().daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction counts away from zero but still means a time later in that day:
    // 29 December 1899 at 6:00 is -1 - 0.25 = -1.25. Adding it would give -0.75, which fromSerial
    // places on day zero.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromSerial(double serial)
{
    // Years 100 to 9999.
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        detail::raise(err::Overflow);
    // The whole part is the day and the size of the fraction is the time, whatever the sign: -1.25
    // is day -1 at 0.25 * 86400 = 21600 seconds, or 6:00.
    double whole = std::trunc(serial);
    qint64 seconds = qint64(std::llround(std::fabs(serial - whole) * double(SecondsPerDay)));
    // Rounding to seconds can fill up the day: 1.999999 gives 86399.9, hence 86400, which becomes
    // midnight of day 2.
    if (seconds >= SecondsPerDay) {
        seconds -= SecondsPerDay;
        whole += serial < 0 ? -1 : 1;
    }
    const QDate d = zeroDay().addDays(qint64(whole));
    // Checked again because that carry can step past the last day of 9999.
    if (!inRange(d))
        detail::raise(err::Overflow);
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)), Qt::UTC);
}

QString storageText(const QDateTime &date)
{
    const QDateTime dt = detail::floating(date);
    char16_t buf[24];
    char16_t *p = buf;
    const QDate d = dt.date();
    putDigits(p, d.year(), 4);
    *p++ = u'-';
    putDigits(p, d.month(), 2);
    *p++ = u'-';
    putDigits(p, d.day(), 2);
    const QTime t = dt.time();
    // Midnight is left out, so the text has 10 or 19 characters, both of which storageForm reads
    // back.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
        *p++ = u' ';
        putDigits(p, t.hour(), 2);
        *p++ = u':';
        putDigits(p, t.minute(), 2);
        *p++ = u':';
        putDigits(p, t.second(), 2);
    }
    return QString(reinterpret_cast<const QChar *>(buf), p - buf);
}

// Takes the storage form alone and does not trim; other text gives an invalid QDateTime and raises
// nothing.
QDateTime fromStorageText(QStringView text)
{
    return storageForm(text);
}

namespace {

QDateTime storageForm(QStringView text)
{
    const qsizetype n = text.size();
    // The three lengths are a date, a date with minutes and a date with seconds. Testing them
    // first keeps the fixed positions below inside the text.
    if (n != 10 && n != 16 && n != 19)
        return {};
    if (text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    const int y1 = twoDigits(text, 0), y2 = twoDigits(text, 2);
    const int month = twoDigits(text, 5), day = twoDigits(text, 8);
    if (y1 < 0 || y2 < 0 || month < 0 || day < 0)
        return {};
    // The year is checked before the date is made: asking a date for its year costs more.
    const int year = y1 * 100 + y2;
    if (year < 100)
        return {};
    const QDate d(year, month, day);
    if (!d.isValid())
        return {};
    int hour = 0, minute = 0, second = 0;
    if (n > 10) {
        if ((text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T')) ||
            text[13] != QLatin1Char(':'))
            return {};
        hour = twoDigits(text, 11);
        minute = twoDigits(text, 14);
        if (n == 19) {
            if (text[16] != QLatin1Char(':'))
                return {};
            second = twoDigits(text, 17);
        }
        // A pair that is not digits came back as -1 and is caught here along with values out of
        // range. Without seconds in the text, second is still 0.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return {};
    }
    return QDateTime(d, QTime(hour, minute, second), Qt::UTC);
}

} // namespace

QDateTime DateSerial(int year, int month, int day)
{
    // Years 0 to 99 are taken as short years: 10 is 2010 and 85 is 1985.
    if (year >= 0 && year < 100)
        year = windowYear(year, 2);
    // Months outside 1 to 12 carry into the year. Month 0 of 2010 gives 24119, hence year 2009 and
    // month 12.
    const qint64 total = qint64(year) * 12 + (qint64(month) - 1);
    // Rounds down for negative totals as well, which keeps m between 1 and 12.
    const qint64 y = total >= 0 ? total / 12 : (total - 11) / 12;
    const int m = int(total - y * 12) + 1;
    if (y < 100 || y > 9999)
        detail::raise(err::InvalidProcedureCall);
    // The day is an offset from the first of the month: day 0 is the last day of the month before,
    // and 31 February 2010 is 3 March.
    const QDate d = QDate(int(y), m, 1).addDays(qint64(day) - 1);
    if (!inRange(d))
        detail::raise(err::InvalidProcedureCall);
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

QDateTime TimeSerial(int hour, int minute, int second)
{
    // Parts beyond their range carry over, summed in 64 bits to avoid overflow. Hour 25 is more
    // than one day and gives 1:00 on 31 December 1899.
    const qint64 total = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    return fromSerial(double(total) / double(SecondsPerDay));
}

QDateTime DateValue(const QVariant &date)
{
    return QDateTime(CDate(date).date(), QTime(0, 0), Qt::UTC);
}

QDateTime TimeValue(const QVariant &date)
{
    // Placed on day zero, so that its serial can be added to that of a DateValue.
    return QDateTime(zeroDay(), CDate(date).time(), Qt::UTC);
}

QDateTime DateAdd(const QString &intervalText, double number, const QVariant &date)
{
    const Interval iv = interval(intervalText);
    const QDateTime dt = CDate(date);
    const double rounded = detail::roundEven(number);
    // The limit keeps the products below within 64 bits: 1e10 weeks are about 6e15 seconds.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 1e10)
        detail::raise(err::InvalidProcedureCall);
    const qint64 n = qint64(rounded);
    QDateTime result;
    switch (iv) {
    // Years and quarters are added as months, so the day is fitted to the month: 29 February 2012
    // plus a year is 28 February 2013.
    case Interval::Year: return addMonths(dt, n * 12);
    case Interval::Quarter: return addMonths(dt, n * 3);
    case Interval::Month: return addMonths(dt, n);
    case Interval::DayOfYear:
    case Interval::Day:
    // All three add plain days; "w" does not skip weekends.
    case Interval::Weekday: result = fromSeconds(secondsOf(dt) + n * SecondsPerDay); break;
    case Interval::Week: result = fromSeconds(secondsOf(dt) + n * 7 * SecondsPerDay); break;
    case Interval::Hour: result = fromSeconds(secondsOf(dt) + n * 3600); break;
    case Interval::Minute: result = fromSeconds(secondsOf(dt) + n * 60); break;
    case Interval::Second: result = fromSeconds(secondsOf(dt) + n); break;
    }
    // Covers the intervals added as seconds; addMonths has checked its own range.
    if (!inRange(result.date()))
        detail::raise(err::InvalidProcedureCall);
    return result;
}

// Counts the boundaries crossed and not the time elapsed, except for "w", which counts full spans
// of seven days. From 31 December to 1 January is one year, and the result is negative when date2
// is the earlier.
qint64 DateDiff(const QString &intervalText, const QVariant &date1, const QVariant &date2,
                int firstDayOfWeek, int firstWeekOfYear)
{
    const Interval iv = interval(intervalText);
    const QDateTime a = CDate(date1);
    const QDateTime b = CDate(date2);
    const int fdw = checkedFirstDay(firstDayOfWeek);
    // The distance between two week starts does not depend on which week is number 1.
    Q_UNUSED(firstWeekOfYear);
    const QDate da = a.date(), db = b.date();
    // Rounds down for negative counts too. Plain division would merge the hours on either side of
    // day zero into one.
    auto floorDiv = [](qint64 x, qint64 d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
    switch (iv) {
    case Interval::Year: return db.year() - da.year();
    case Interval::Quarter:
        return (qint64(db.year()) * 4 + (db.month() - 1) / 3) -
               (qint64(da.year()) * 4 + (da.month() - 1) / 3);
    case Interval::Month:
        return (qint64(db.year()) * 12 + db.month()) - (qint64(da.year()) * 12 + da.month());
    case Interval::DayOfYear:
    case Interval::Day: return da.daysTo(db);
    // Saturday to the next day, Sunday, is 0 here, but 1 for "ww" when weeks start on Sunday.
    case Interval::Weekday: return da.daysTo(db) / 7;
    case Interval::Week: return weekStart(da, fdw).daysTo(weekStart(db, fdw)) / 7;
    // Each time is cut to its full hour first, so 10:59 to 11:01 is one hour.
    case Interval::Hour: return floorDiv(secondsOf(b), 3600) - floorDiv(secondsOf(a), 3600);
    case Interval::Minute: return floorDiv(secondsOf(b), 60) - floorDiv(secondsOf(a), 60);
    case Interval::Second: return secondsOf(b) - secondsOf(a);
    }
    return 0;
}

int DatePart(const QString &intervalText, const QVariant &date, int firstDayOfWeek,
             int firstWeekOfYear)
{
    const Interval iv = interval(intervalText);
    const QDateTime dt = CDate(date);
    const int fdw = checkedFirstDay(firstDayOfWeek);
    const QDate d = dt.date();
    switch (iv) {
    case Interval::Year: return d.year();
    case Interval::Quarter: return (d.month() - 1) / 3 + 1;
    case Interval::Month: return d.month();
    case Interval::DayOfYear: return d.dayOfYear();
    case Interval::Day: return d.day();
    // Numbers the days from the chosen first day: with Monday (2) first, Sunday is (1 - 2 + 7) % 7
    // + 1 = 7.
    case Interval::Weekday: return (vbDayOfWeek(d) - fdw + 7) % 7 + 1;
    case Interval::Week: return weekOfYear(d, fdw, firstWeekOfYear);
    case Interval::Hour: return dt.time().hour();
    case Interval::Minute: return dt.time().minute();
    case Interval::Second: return dt.time().second();
    }
    return 0;
}

// Like the other part readers below, accepts whatever CDate does: a number is taken as a serial,
// and Null raises Invalid use of Null.
int Year(const QVariant &date)
{
    return CDate(date).date().year();
}

int Month(const QVariant &date)
{
    return CDate(date).date().month();
}

int Day(const QVariant &date)
{
    return CDate(date).date().day();
}

int Hour(const QVariant &date)
{
    return CDate(date).time().hour();
}

int Minute(const QVariant &date)
{
    return CDate(date).time().minute();
}

int Second(const QVariant &date)
{
    return CDate(date).time().second();
}

int Weekday(const QVariant &date, int firstDayOfWeek)
{
    const int fdw = checkedFirstDay(firstDayOfWeek);
    return (vbDayOfWeek(CDate(date).date()) - fdw + 7) % 7 + 1;
}

QString WeekdayName(int weekday, bool abbreviate, int firstDayOfWeek)
{
    const int fdw = checkedFirstDay(firstDayOfWeek);
    if (weekday < 1 || weekday > 7)
        detail::raise(err::InvalidProcedureCall);
    // weekday counts from the first day of the week while DayNames starts with Sunday. With Monday
    // (2) first, weekday 1 gives index (0 + 1) % 7 = 1, Monday.
    const QString name = QString::fromLatin1(DayNames[(weekday - 1 + fdw - 1) % 7]);
    return abbreviate ? name.left(3) : name;
}

QString MonthName(int month, bool abbreviate)
{
    if (month < 1 || month > 12)
        detail::raise(err::InvalidProcedureCall);
    const QString name = QString::fromLatin1(MonthNames[month - 1]);
    return abbreviate ? name.left(3) : name;
}

} // namespace vb
