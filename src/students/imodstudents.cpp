#include "imodstudents.h"

#include "classes/classsearchquery.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/readinranges.h"
#include "core/readinwaves.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "students/fieldvalues.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <optional>
#include <QRegularExpression>

namespace imodStudents {

namespace {

using detail::money;
using detail::number;
using detail::open;
using detail::text;

QString listName(const QVariant &first, const QVariant &last, qint32 id)
{
    return text(last) + QStringLiteral(", ") + text(first) + QStringLiteral(" (SID#") +
           QString::number(id) + QLatin1Char(')');
}

QDate todayOr(const QDate &today)
{
    return today.isValid() ? today : vb::Date().date();
}

} // namespace

QString GetStudentName(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT [First Name], [Last Name] FROM Students WHERE "
                                  "StudentID=%1;")
                       .arg(studentId));
    if (rs->eof())
        return {};
    return text(rs->value(0)) + QLatin1Char(' ') + text(rs->value(1));
}

QString GetStudentListName(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT [First Name], [Last Name] FROM Students WHERE "
                                  "StudentID=%1;")
                       .arg(studentId));
    return rs->eof() ? QString() : listName(rs->value(0), rs->value(1), studentId);
}

qint32 GetStudentIDFromBooking(qint32 bookingId)
{
    try {
        auto rs = open(QStringLiteral("SELECT Bookings.StudentID FROM Bookings WHERE "
                                      "BookingID=%1;")
                           .arg(bookingId));
        return rs->eof() ? 0 : number(rs->value(0));
    } catch (...) {
        return 0;
    }
}

qint32 GetFamilyID(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, Family FROM Students WHERE StudentID=%1;")
                       .arg(studentId));
    return rs->eof() ? 0 : number(rs->value(1));
}

QSet<qint32> FamilyMembersAmong(qint32 familyId, const QList<qint32> &studentIds)
{
    QSet<qint32> out;
    if (familyId == 0 || studentIds.isEmpty())
        return out;
    // The family's members are few; the people asked about may be a program's thousands.
    auto rs =
        open(QStringLiteral("SELECT StudentID FROM Students WHERE Family = %1;").arg(familyId));
    const QSet<qint32> asked(studentIds.cbegin(), studentIds.cend());
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = number(rs->value(0));
        if (asked.contains(id))
            out.insert(id);
    }
    return out;
}

QString GetProgramHistory(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT Program, Classes.StartDate, Classes.EndDate FROM Classes "
                                  "INNER JOIN Programs ON Programs.ProgramID = Classes.ProgramID "
                                  "WHERE ClassID IN (SELECT ClassID FROM Bookings WHERE StudentID "
                                  "= %1) ORDER BY Classes.EndDate DESC;")
                       .arg(studentId));
    return rs->eof() ? QString() : text(rs->value(0));
}

namespace {

// The letters beyond ASCII that fold alike, by what they fold to: "ñ" stands for "Ñ" and
// "ñ", "σ" for "Σ", "σ" and "ς". Read once from the whole of Unicode.
const QHash<uint, QList<uint>> &foldingAlike()
{
    static const QHash<uint, QList<uint>> alike = [] {
        QHash<uint, QList<uint>> byFold;
        for (uint c = 0x80; c <= 0x10FFFF; ++c) {
            const uint folded = QChar::toCaseFolded(char32_t(c));
            if (folded != c)
                byFold[folded].append(c);
        }
        for (auto it = byFold.begin(); it != byFold.end(); ++it) {
            if (!it->contains(it.key()))
                it->prepend(it.key());
        }
        return byFold;
    }();
    return alike;
}

// The spellings of a text that "=" on a text column must be given to find it in any case:
// the column folds A to Z itself, so only the other letters are spelt in each of their
// cases ("Ñúñez": eight spellings). None when there would be more than MostSpellings.
constexpr qsizetype MostSpellings = 64;

QStringList caseSpellings(const QString &text)
{
    QList<QList<uint>> spellings{{}};
    for (const uint c : text.toUcs4()) {
        const QList<uint> forms =
            c < 0x80 ? QList<uint>{c}
                     : foldingAlike().value(QChar::toCaseFolded(char32_t(c)), QList<uint>{c});
        if (spellings.size() * forms.size() > MostSpellings)
            return {};
        QList<QList<uint>> longer;
        longer.reserve(spellings.size() * forms.size());
        for (const QList<uint> &spelling : spellings) {
            for (const uint form : forms)
                longer.append(spelling + QList<uint>{form});
        }
        spellings = std::move(longer);
    }
    QStringList out;
    out.reserve(spellings.size());
    for (const QList<uint> &spelling : spellings)
        out.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(spelling.constData()),
                                     spelling.size()));
    return out;
}

} // namespace

qint32 GetStudentIDByName(const QString &name)
{
    // First name, blank and last name equal the text exactly when, at some blank of
    // the text, the first name equals what stands before it and the last name what
    // follows: asked so, the last-name index finds the rows instead of a walk. A name is
    // the same in any case of any letter, where "=" folds only A to Z ("élodie" finds
    // "Élodie"): the last name is asked in each of its spellings, the first name, read
    // from the rows the index finds, with Like (its wildcards written as characters).
    const auto lastName = [](const QString &part) {
        const QStringList spellings = caseSpellings(part);
        if (spellings.isEmpty())
            return QStringLiteral("[Last Name] Like ") +
                   Global::SqlText(classsearch::LikeLiteral(part));
        QStringList quoted;
        for (const QString &spelling : spellings)
            quoted << Global::SqlText(spelling);
        return QStringLiteral("[Last Name] IN (") + quoted.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    };
    QStringList splits;
    for (qsizetype at = name.indexOf(QLatin1Char(' ')); at >= 0;
         at = name.indexOf(QLatin1Char(' '), at + 1))
        splits << QLatin1Char('(') + lastName(name.mid(at + 1)) +
                      QStringLiteral(" AND [First Name] Like ") +
                      Global::SqlText(classsearch::LikeLiteral(name.left(at))) + QLatin1Char(')');
    if (splits.isEmpty())
        return 0;
    auto rs = open(QStringLiteral("SELECT StudentID FROM Students WHERE ") +
                   splits.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY StudentID;"));
    return rs->eof() ? 0 : number(rs->value(0));
}

namespace {
// The one row of an existing person; error 3021 (no current record) without it.
std::unique_ptr<jet::Recordset> existing(const QString &columns, qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, %1 FROM Students WHERE StudentID = %2;")
                       .arg(columns)
                       .arg(studentId));
    if (rs->eof())
        throw vb::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record "
                                             "has been deleted. Requested operation requires a "
                                             "current record."));
    return rs;
}
} // namespace

QString GetPassportCode(qint32 studentId)
{
    auto rs = existing(QStringLiteral("Issued"), studentId);
    return PassportCodeFor(rs->value(1));
}

QString PassportCodeFor(const QVariant &issued)
{
    switch (number(issued)) {
    case 1:
        return QStringLiteral("In");
    case 2:
        return QStringLiteral("Out");
    default:
        return QStringLiteral("None");
    }
}

QString GetStudentNotes(qint32 studentId)
{
    return text(existing(QStringLiteral("Notes"), studentId)->value(1));
}

vb::Currency GetStudentBalance(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT Sum(ChargeAmount) AS SumOfCharges, Sum(Amount) As "
                                  "PaymentAmount, Sum(DiscountAmount) As SumOfDiscount, "
                                  "Sum(DiscountGST) As SumOfDiscountGST FROM Payments WHERE "
                                  "(SID=%1);")
                       .arg(studentId));
    if (rs->eof())
        return {};
    return money(rs->value(0)) - money(rs->value(1)) - money(rs->value(2)) - money(rs->value(3));
}

vb::Currency GetOverdueAmount(qint32 studentId)
{
    vb::Currency overdue;
    ReadWithStudentBookings(studentId, 0, BookingPages::Ledger, [&] {
        auto rs = open(QStringLiteral(
                           "SELECT Sum(Payments.ChargeAmount), Sum(Payments.Amount), "
                           "Sum(Payments.DiscountAmount), Sum(Payments.DiscountGST) FROM (Programs "
                           "INNER JOIN Classes ON Programs.ProgramID = Classes.ProgramID) INNER "
                           "JOIN (Payments INNER JOIN Bookings ON Payments.BookingID = "
                           "Bookings.BookingID) ON Classes.ClassID = Bookings.ClassID WHERE "
                           "Bookings.StudentID = %1 AND Programs.AmountOverdue < Now();")
                           .arg(studentId));
        if (!rs->eof())
            overdue = money(rs->value(0)) - money(rs->value(1)) - money(rs->value(2)) -
                      money(rs->value(3));
    });
    return overdue;
}

QString GetFamilyContactName(qint32 familyId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, [First Name], [Last Name] FROM Students "
                                  "WHERE StudentID=%1;")
                       .arg(familyId));
    if (rs->eof())
        return QStringLiteral("(individual)");
    return text(rs->value(2)) + QStringLiteral(", ") + text(rs->value(1)) + QStringLiteral(" (ID#") +
           QString::number(number(rs->value(0))) + QLatin1Char(')');
}

QString GetParentsName(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, [Parents Name] FROM Students WHERE "
                                  "StudentID=%1;")
                       .arg(studentId));
    return rs->eof() ? QString() : text(rs->value(1));
}

bool HasStudentNotes(qint32 studentId)
{
    return !GetStudentNotes(studentId).isEmpty();
}

void ReadWithStudentBookings(qint32 studentId, qint32 classId, BookingPages pages,
                             const std::function<void()> &read)
{
    const QString student = Global::SqlNumber(studentId);
    const QString klass = Global::SqlNumber(classId);
    core::ReadInWaves(
        512 /* 2 MB of pages of 4 KB */,
        [&](core::PagesAhead &ahead) {
            using Keys = jet::Connection::KeysAhead;
            ahead.add(QStringLiteral("Bookings"), QStringLiteral("StudentID"),
                      {{studentId, studentId}});
            // The programs are few: their rows whole.
            ahead.add(QStringLiteral("Programs"), QStringLiteral("ProgramID"), core::EveryKey());
            if (classId != 0) {
                ahead.add(QStringLiteral("Bookings"), QStringLiteral("ClassID"),
                          {{classId, classId}});
                ahead.add(QStringLiteral("Classes"), QStringLiteral("ClassID"),
                          {{classId, classId}});
            }
            // Where a booking saved after these reads goes, with its charge or payment: the ends of
            // the bookings' and the payments' trees, and the receipt counter's row, kept for the
            // save's write lock; so is the way down the payments' index of students to the student,
            // whose new entry goes among the others' (no read here goes through it).
            for (const QString &table : {QStringLiteral("Bookings"), QStringLiteral("Payments"),
                                         QStringLiteral("CentreInfo")}) {
                Keys ends{table, {}, {}};
                ends.ends = true;
                ahead.add(std::move(ends));
            }
            Keys studentsPayments{
                QStringLiteral("Payments"), QStringLiteral("SID"), {{studentId, studentId}}};
            studentsPayments.forSave = true;
            ahead.add(std::move(studentsPayments));
            // First the index entries, then the rows they lead to.
            core::KeyRuns bookings;
            ahead.wave([&] {
                QStringList sql{
                    QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = ") + student +
                    QLatin1Char(';')};
                if (classId != 0)
                    sql << QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = ") +
                               klass + QLatin1Char(';');
                bookings = core::RunsOf(sql);
            });
            ahead.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"), bookings);
            const bool ledger = pages == BookingPages::Ledger;
            if (ledger)
                ahead.add(QStringLiteral("Payments"), QStringLiteral("BookingID"), bookings);
            // The bookings' rows alone come with the statements' own read below; their classes
            // and ledger rows are found from them first.
            if (bookings.empty() || pages == BookingPages::Rows)
                return;
            core::KeyRuns classes, payments;
            ahead.wave([&] {
                classes = core::RunsOf(
                    QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE StudentID = ") +
                    student + QLatin1Char(';'));
                if (ledger)
                    payments = core::RunsOf(
                        QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID IN "
                                       "(SELECT BookingID FROM Bookings WHERE StudentID = ") +
                        student + QStringLiteral(");"));
            });
            ahead.add(QStringLiteral("Classes"), QStringLiteral("ClassID"), classes);
            ahead.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), payments);
        },
        read);
}

void ReadStudentRecord(qint32 studentId, const std::function<void()> &read)
{
    const QString student = Global::SqlNumber(studentId);
    core::ReadInWaves(
        512 /* 2 MB of pages of 4 KB */,
        [&](core::PagesAhead &pages) {
            // First the student's row and the entries of its rows in each table's index of
            // students; the small tables (programs, instructors) whole.
            const core::KeyRuns one{{studentId, studentId}};
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), one);
            pages.add(QStringLiteral("Bookings"), QStringLiteral("StudentID"), one);
            pages.add(QStringLiteral("Payments"), QStringLiteral("SID"), one);
            pages.add(QStringLiteral("Assessments"), QStringLiteral("StudentID"), one);
            pages.add(QStringLiteral("Membership"), QStringLiteral("StudentID"), one);
            pages.add(QStringLiteral("Programs"), QStringLiteral("ProgramID"), core::EveryKey());
            pages.add(QStringLiteral("Instructors"), QStringLiteral("InstructorID"),
                      core::EveryKey());
            core::KeyRuns bookings, payments, assessments, memberships, family;
            pages.wave([&] {
                bookings = core::RunsOf(
                    QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = ") + student +
                    QLatin1Char(';'));
                payments =
                    core::RunsOf(QStringLiteral("SELECT PaymentID FROM Payments WHERE SID = ") +
                                 student + QLatin1Char(';'));
                assessments = core::RunsOf(
                    QStringLiteral("SELECT AssessmentID FROM Assessments WHERE StudentID = ") +
                    student + QLatin1Char(';'));
                memberships = core::RunsOf(
                    QStringLiteral("SELECT MembershipID FROM Membership WHERE StudentID = ") +
                    student + QLatin1Char(';'));
                family =
                    core::RunsOf(QStringLiteral("SELECT Family FROM Students WHERE StudentID = ") +
                                 student + QStringLiteral(" AND Family <> 0;"));
            });
            // Then the rows those entries lead to, the ledger's entries of the bookings, and the
            // family's row with its members' entries.
            pages.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Payments"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), payments);
            pages.add(QStringLiteral("Assessments"), QStringLiteral("AssessmentID"), assessments);
            pages.add(QStringLiteral("Membership"), QStringLiteral("MembershipID"), memberships);
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), family);
            pages.add(QStringLiteral("Students"), QStringLiteral("Family"), family);
            if (bookings.empty() && family.empty())
                return;
            core::KeyRuns classes, ledger, members;
            pages.wave([&] {
                classes = core::RunsOf(
                    QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE StudentID = ") +
                    student + QLatin1Char(';'));
                ledger = core::RunsOf(
                    QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID IN (SELECT "
                                   "BookingID FROM Bookings WHERE StudentID = ") +
                    student + QStringLiteral(");"));
                if (!family.empty())
                    members = core::RunsOf(
                        QStringLiteral("SELECT StudentID FROM Students WHERE Family = ") +
                        QString::number(family.front().first) + QLatin1Char(';'));
            });
            // Then the classes, their instructors' links and the ledger's rows of the bookings.
            pages.add(QStringLiteral("Classes"), QStringLiteral("ClassID"), classes);
            pages.add(QStringLiteral("InstructorLink"), QStringLiteral("ClassID"), classes);
            pages.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), ledger);
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), members);
            if (classes.empty())
                return;
            core::KeyRuns teachers;
            pages.wave([&] {
                teachers = core::RunsOf(
                    QStringLiteral("SELECT Instructors.StudentID FROM InstructorLink INNER JOIN "
                                   "Instructors ON InstructorLink.InstructorID = "
                                   "Instructors.InstructorID WHERE InstructorLink.ClassID IN "
                                   "(SELECT ClassID FROM Bookings WHERE StudentID = ") +
                    student + QStringLiteral(");"));
            });
            // Last the instructors' own rows, for their names.
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), teachers);
        },
        read);
}

qint32 CountBookingsInProgram(qint32 studentId, qint32 programId)
{
    // Every Confirmed or Tentative booking counts, the first one too: enrolling
    // asks before the new booking exists.
    qint32 count = 0;
    ReadWithStudentBookings(studentId, 0, BookingPages::Classes, [&] {
        auto rs = open(QStringLiteral("SELECT Count(*) FROM Bookings INNER JOIN Classes ON "
                                      "Bookings.ClassID = Classes.ClassID WHERE (Bookings.Status "
                                      "= 'Confirmed' OR Bookings.Status = 'Tentative') AND "
                                      "Bookings.StudentID = %1 AND Classes.ProgramID = %2;")
                           .arg(studentId)
                           .arg(programId));
        count = number(rs->value(0));
    });
    return count;
}

qint32 CountNoShows(qint32 studentId)
{
    qint32 count = 0;
    ReadWithStudentBookings(studentId, 0, BookingPages::Rows, [&] {
        auto rs = open(QStringLiteral("SELECT Count(*) FROM Bookings WHERE StudentID=%1 AND "
                                      "Status='No Show';")
                           .arg(studentId));
        count = number(rs->value(0));
    });
    return count;
}

qint32 GetAgeYears(const QDate &dateOfBirth, const QDate &today)
{
    const QDate now = todayOr(today);
    qint32 years = now.year() - dateOfBirth.year();
    QDate birthday(now.year(), dateOfBirth.month(), dateOfBirth.day());
    if (!birthday.isValid()) // 29 February in a common year
        birthday = QDate(now.year(), 3, 1);
    if (now < birthday)
        --years;
    return years;
}

QString GetAgeText(const QDate &dateOfBirth, const QDate &today)
{
    const QDate now = todayOr(today);
    const qint32 years = GetAgeYears(dateOfBirth, now);
    const qint32 months =
        (now.year() * 12 + now.month()) - (dateOfBirth.year() * 12 + dateOfBirth.month());
    if (years <= 2)
        return QString::number(months) + QLatin1Char('m');
    if (years >= 18)
        return QString::number(years);
    return QString::number(years) + (months % 12 > 6 ? QStringLiteral("\u00bd") : QString());
}

qint32 GetAccountHolderID(qint32 studentId)
{
    const qint32 family = number(existing(QStringLiteral("Family"), studentId)->value(1));
    return family != 0 ? family : studentId;
}

qint32 GetStudentIDByBarcode(const QString &barcode)
{
    auto rs = open(QStringLiteral("SELECT StudentID FROM Students WHERE Barcode = ") +
                   Global::SqlText(barcode) + QLatin1Char(';'));
    return rs->eof() ? 0 : number(rs->value(0));
}

qint32 BarcodeHolderBesides(qint32 personId, const QString &barcode)
{
    auto rs = open(QStringLiteral("SELECT StudentID FROM Students WHERE Barcode = ") +
                   Global::SqlText(barcode) + QStringLiteral(" AND StudentID <> ") +
                   QString::number(personId) + QLatin1Char(';'));
    return rs->eof() ? 0 : number(rs->value(0));
}

namespace {

// The first piece of a person list: about a page of names on the screen at once.
constexpr int PersonsFirstPiece = 200;
// What a piece of a person list aims to hold the file (twice its fixed cost over a slow link
// where that is more).
constexpr qint64 PersonsPieceMs = 100;
constexpr int PersonsMostPagesAhead = 256; // 1 MB of pages of 4 KB

// The lowest StudentID, or the lowest from `from` on.
std::optional<qint64> firstPersonFrom(std::optional<qint64> from)
{
    auto rs = open(from ? QStringLiteral("SELECT Min(StudentID) FROM Students WHERE StudentID "
                                         ">= %1;")
                              .arg(*from)
                        : QStringLiteral("SELECT Min(StudentID) FROM Students;"));
    if (rs->eof() || rs->value(0).isNull())
        return std::nullopt;
    return rs->value(0).toLongLong();
}

} // namespace

struct PersonPieces::State
{
    bool employees, families, firstNameFirst, instructorIds;
    QString sql; // every piece's statement, its range of keys to come
    bool started = false;
    bool whole = false;
    qint64 next = 0; // the key the next piece begins at
    jet::PieceSizes sizes{PersonsFirstPiece, PersonsPieceMs};
    // Each name met so far (folded): how often, and the first item's text, data and key
    // while it is the only one.
    struct Seen
    {
        int count = 0;
        QString text;
        qint32 data = 0;
        qint32 person = 0;
    };
    QHash<QString, Seen> named;
};

PersonPieces::PersonPieces(bool students, bool employees, bool families, bool firstNameFirst,
                           bool instructorIds)
    : m(std::make_unique<State>())
{
    m->employees = employees;
    m->families = families;
    m->firstNameFirst = firstNameFirst;
    m->instructorIds = instructorIds;
    auto kind = [](bool wanted) { return wanted ? QStringLiteral("Y") : QStringLiteral("%"); };
    m->sql = QStringLiteral("SELECT Students.StudentID, [First Name], [Last Name], InstructorID "
                            "FROM Students LEFT JOIN Instructors ON Instructors.StudentID = "
                            "Students.StudentID WHERE Students.Student Like '%1' AND "
                            "Students.Employee Like '%2' AND Students.Vendor Like '%3' AND "
                            "Students.Special = 'N' AND Students.StudentID BETWEEN ")
                 .arg(kind(students), kind(employees), kind(families));
}

PersonPieces::~PersonPieces() = default;

bool PersonPieces::whole() const
{
    return m->whole;
}

bool PersonPieces::fillNext(QWidget *list)
{
    if (m->whole)
        return false;
    jet::Connection &db = Global::DbConnection();
    if (!m->started) {
        core::listClear(list);
        m->started = true;
        const auto first = firstPersonFrom(std::nullopt);
        if (!first) {
            m->whole = true;
            return false;
        }
        m->next = *first;
    }
    const int size = m->sizes.next();
    const qint64 from = m->next;
    const qint64 to = from > std::numeric_limits<qint64>::max() - size
                          ? std::numeric_limits<qint64>::max()
                          : from + size - 1;
    // The others' saves that wait go first; then the piece's rows, over a slow link their
    // pages (and the instructors', a small table) fetched side by side under its read lock.
    db.letWritersGoFirst(0, m->sizes.budgetMs());
    jet::HeldClock held(db);
    struct Row
    {
        QString item;
        qint32 data, person;
    };
    std::vector<Row> rows;
    using Keys = jet::Connection::KeysAhead;
    db.readAhead({Keys{QStringLiteral("Students"), QStringLiteral("StudentID"), {{from, to}}},
                  Keys{QStringLiteral("Instructors"),
                       QStringLiteral("InstructorID"),
                       {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}}},
                 PersonsMostPagesAhead, [&] {
                     rows.clear();
                     auto rs = irecObjectCode::OpenRecordset(
                         m->sql + QStringLiteral("%1 AND %2;").arg(from).arg(to), false);
                     for (; !rs->eof(); rs->moveNext()) {
                         const QString first = text(rs->value(1));
                         const QString last = text(rs->value(2));
                         const qint32 person = number(rs->value(0));
                         const qint32 instructor = number(rs->value(3));
                         rows.push_back({m->firstNameFirst
                                             ? first + QLatin1Char(' ') + last
                                             : last + QStringLiteral(", ") + first,
                                         m->employees && m->instructorIds && instructor > 0
                                             ? instructor
                                             : person,
                                         person});
                     }
                 });
    m->sizes.held(size, held.elapsed());

    // People of the same name are told apart by their number, as the other pick lists show
    // it; the first of a name, added alone before, is marked where it stands.
    const QString marker = m->families ? QStringLiteral(" (ID#") : QStringLiteral(" (SID#");
    const auto marked = [&](const QString &item, qint32 person) {
        return item + marker + QString::number(person) + QLatin1Char(')');
    };
    QList<QPair<QString, qint32>> items;
    items.reserve(qsizetype(rows.size()));
    QHash<QString, QHash<qint32, QString>> renamed; // text -> data -> marked text
    for (const Row &row : rows) {
        State::Seen &seen = m->named[row.item.toCaseFolded()];
        if (++seen.count == 1) {
            seen.text = row.item;
            seen.data = row.data;
            seen.person = row.person;
            items.append({row.item, row.data});
            continue;
        }
        if (seen.count == 2) {
            const QString first = marked(seen.text, seen.person);
            const auto here = std::find_if(items.begin(), items.end(), [&](const auto &item) {
                return item.second == seen.data && item.first == seen.text;
            });
            if (here != items.end())
                here->first = first;
            else
                renamed[seen.text][seen.data] = first;
        }
        items.append({marked(row.item, row.person), row.data});
    }
    core::listAddItems(list, items);
    if (!renamed.isEmpty()) {
        for (int i = 0, n = core::listCount(list); i < n; ++i) {
            const auto byData = renamed.constFind(core::listItem(list, i));
            if (byData == renamed.constEnd())
                continue;
            const auto to = byData->constFind(core::listItemData(list, i));
            if (to != byData->constEnd())
                core::setListItemText(list, i, *to);
        }
    }

    if (to == std::numeric_limits<qint64>::max()) {
        m->whole = true;
    } else if (rows.empty()) {
        // Nobody of the kinds in the range: on from the next key there is.
        const auto next = firstPersonFrom(to + 1);
        m->whole = !next.has_value();
        m->next = next.value_or(0);
    } else {
        m->next = to + 1;
    }
    return !m->whole;
}

qint32 FillPersonCombo(QWidget *list, bool students, bool employees, bool families,
                       bool firstNameFirst, bool instructorIds)
{
    // On a failure the items read so far stay in the list.
    try {
        PersonPieces pieces(students, employees, families, firstNameFirst, instructorIds);
        while (pieces.fillNext(list)) {
        }
    } catch (...) {
        const long n = core::currentError().number;
        return n != 0 ? qint32(n) : -1;
    }
    return 0;
}

void ReadStudentsInRanges(const QString &sql, const std::function<void(jet::Recordset &)> &row)
{
    jet::Connection &db = Global::DbConnection();
    using Keys = jet::Connection::KeysAhead;
    core::ReadKeysInRanges(
        db, QStringLiteral("Students"), QStringLiteral("StudentID"), {}, {}, PersonsFirstPiece,
        PersonsPieceMs,
        [&](qint64 from, qint64 to) {
            int rows = 0;
            db.readAhead(
                {Keys{QStringLiteral("Students"), QStringLiteral("StudentID"), {{from, to}}}},
                PersonsMostPagesAhead, [&] {
                    auto rs = irecObjectCode::OpenRecordset(
                        sql +
                        QStringLiteral(" Students.StudentID BETWEEN %1 AND %2;").arg(from).arg(to));
                    for (; !rs->eof(); rs->moveNext()) {
                        row(*rs);
                        ++rows;
                    }
                });
            return rows;
        },
        false);
}

namespace {

// A date before the year 1000 comes of a year typed short ("1/3/202" for 2026, "0015"),
// which the runtime takes as written: a birth date, expiry or charge date no one means. A
// year of two figures is the runtime's 1930 to 2029 and stays.
QDate ofTypedYear(const QDate &date)
{
    return date.isValid() && date.year() >= 1000 ? date : QDate();
}

// The date of the text in the pattern of Global::DateFormat, of any year.
QDate parseInPattern(const QString &typed)
{
    const QString input = typed.trimmed();
    if (input.isEmpty())
        return {};
    // The program's pattern in Qt's letters: days d, months M (MMM a month's
    // short name), years y; each day or month may be written with one digit.
    QString pattern = Global::DateFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy")
                                                   : Global::DateFormat;
    pattern = pattern.toLower();
    pattern.replace(QLatin1String("mmmm"), QLatin1String("MMMM"));
    pattern.replace(QLatin1String("mmm"), QLatin1String("MMM"));
    pattern.replace(QLatin1String("mm"), QLatin1String("M"));
    pattern.replace(QRegularExpression(QStringLiteral("(?<!M)m(?!M)")), QStringLiteral("M"));
    pattern.replace(QLatin1String("dd"), QLatin1String("d"));
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QLocale english(QLocale::English);
    return english.toDate(input, pattern);
}

} // namespace

QDate ParseDateText(const QString &typed)
{
    return ofTypedYear(parseInPattern(typed));
}

QString NameAsKept(const QString &typed)
{
    return typed.simplified();
}

QString DateNotAcceptedText()
{
    return QStringLiteral("The date you entered is not in a correct date format and cannot be "
                          "accepted.");
}

QDate ReadAnyDateText(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDate inPattern = parseInPattern(trimmed);
    if (inPattern.isValid())
        return inPattern;
    if (vb::IsDate(trimmed))
        return vb::CDate(trimmed).date();
    return {};
}

QDate ReadDateText(const QString &typed)
{
    return ofTypedYear(ReadAnyDateText(typed));
}

} // namespace imodStudents
