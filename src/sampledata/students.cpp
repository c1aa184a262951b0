// Students and families: every child belongs to a family row (its contact and payer),
// and stays with the centre for a run of consecutive terms.
#include "generator.h"
#include "platform/jet/connection.h"

namespace SampleData::detail {

namespace {

// The name tables can grow or shrink freely: each pick passes count() of the same table, so the
// range of the draw follows its length.
const char *const GirlNames[] = {"Olivia", "Charlotte", "Amelia", "Isla",   "Mia",    "Ava",
                                 "Grace",  "Chloe",     "Zoe",    "Ruby",   "Sophie", "Harper",
                                 "Ella",   "Matilda",   "Lily",   "Evie",   "Hannah", "Maya",
                                 "Aisha",  "Mei",       "Priya",  "Sienna", "Willow", "Ivy"};
const char *const BoyNames[] = {"Oliver", "Noah",   "Jack",    "William", "Leo",    "Lucas",
                                "Thomas", "Henry",  "Charlie", "James",   "Ethan",  "Harrison",
                                "Max",    "Archie", "Oscar",   "Liam",    "Samuel", "Hugo",
                                "Ravi",   "Kenji",  "Ahmed",   "Finn",    "Toby",   "Arlo"};
const char *const ParentNames[] = {"Sarah",  "Michelle", "Kate",  "Lisa",    "Anna",   "Rebecca",
                                   "Emma",   "Jessica",  "David", "Michael", "Andrew", "Peter",
                                   "Daniel", "Mark",     "Chris", "Nadia",   "Wei",    "Fatima"};
const char *const Surnames[] = {
    "Smith",        "Jones",    "Williams", "Brown",    "Wilson",  "Taylor",   "Nguyen",
    "Johnson",      "Martin",   "White",    "Anderson", "Walker",  "Thompson", "Harris",
    "Lee",          "Ryan",     "Robinson", "Kelly",    "King",    "Davis",    "Wright",
    "Evans",        "Roberts",  "Green",    "Hall",     "Wood",    "Jackson",  "Clarke",
    "Patel",        "Khan",     "Chen",     "Wang",     "Singh",   "O'Brien",  "Murphy",
    "Campbell",     "Mitchell", "Hughes",   "Edwards",  "Turner",  "Hill",     "Cooper",
    "Ward",         "Morris",   "Baker",    "Young",    "Price",   "Russell",  "Tran",
    "Papadopoulos", "Rossi",    "Costa",    "Kowalski", "Schmidt", "Murray",   "Stewart"};
const char *const Streets[] = {"Harbour Road",         "Shellharbour Road", "Illawarra Street",
                               "Gloucester Boulevard", "Cowper Street",     "Military Road",
                               "Wentworth Street",     "Flagstaff Road",    "Five Islands Road",
                               "Northcliffe Drive",    "King Street",       "Reservoir Street"};
// Name and postcode stay side by side in a row so that one draw takes a matching pair. Unlike the
// other tables, its length is written out as a literal where the row is drawn.
const char *const Suburbs[][2] = {
    {"Port Kembla", "2505"}, {"Warrawong", "2502"}, {"Cringila", "2502"}, {"Lake Heights", "2502"},
    {"Berkeley", "2506"},    {"Unanderra", "2526"}, {"Figtree", "2525"},  {"Primbee", "2502"}};
const char *const Schools[] = {"Port Kembla Public School", "Warrawong High School",
                               "Lake Heights Public School", "St Francis Primary"};

// The array is taken by reference so that its length is deduced at compile time; a plain pointer
// would not compile here.
template <size_t N> constexpr int count(const char *const (&)[N])
{
    return int(N);
}

} // namespace

// Writes one row of the table for either kind of person: families and children go through the same
// writer and differ only in the fields their callers fill.
void Generator::addStudentRow(const StudentRow &r)
{
    // The writer is made with the first row and kept in a member, so that all later calls add to
    // the same table. The order of these 27 columns is a contract with the values added below,
    // which are matched by place and not by name.
    if (!studentRows)
        studentRows = std::make_unique<TableWriter>(
            db, QStringLiteral("Students"),
            QStringList{"StudentID",     "First Name", "Last Name",    "Date of Birth",
                        "Parents Name",  "Address",    "City",         "State",
                        "Postcode",      "Home Phone", "Work Phone",   "Mobile Phone",
                        "Email Address", "Notes",      "Gender",       "DetailsFormCompleted",
                        "Student",       "Employee",   "Vendor",       "Special",
                        "NewStudent",    "Issued",     "Family",       "Barcode",
                        "Inactive",      "SchoolName", "InternalNotes"});
    // Optional texts that are empty are stored as null. The names and the four flags from Student
    // to Special bypass this and are written as text even when empty.
    auto opt = [](const QString &v) { return v.isEmpty() ? null() : text(v); };
    studentRows->add({number(qint64(r.id)),
                      text(r.first),
                      text(r.last),
                      r.born.isValid() ? date(r.born) : null(),
                      opt(r.parent),
                      opt(r.address),
                      opt(r.city),
                      opt(r.state),
                      opt(r.postcode),
                      opt(r.home),
                      opt(r.work),
                      opt(r.mobile),
                      opt(r.email),
                      opt(r.notes),
                      opt(r.gender),
                      r.detailsForm.isValid() ? date(r.detailsForm) : null(),
                      text(r.student),
                      text(r.employee),
                      text(r.vendor),
                      text(r.special),
                      number(qint64(0)),
                      number(qint64(r.issued)),
                      number(qint64(r.family)),
                      opt(r.barcode),
                      number(qint64(r.inactive)),
                      opt(r.school),
                      opt(r.internalNotes)});
}

// Writes the family rows first, then the children, who copy from them. The terms and levels must
// be filled already, as timetable() does, because children are given indexes into both; with
// children planned there must also be at least one family.
void Generator::studentsAndFamilies()
{
    const QDate today = options.today;
    for (int f = 0; f < plan.families; ++f) {
        StudentRow row;
        // Families and children draw on one counter, since both are rows of the same table and
        // share its key.
        row.id = nextStudentId++;
        row.first = pickName(ParentNames, count(ParentNames));
        row.last = pickName(Surnames, count(Surnames));
        row.parent = row.first + QLatin1Char(' ') + row.last;
        // The bounds are the first and last of the eight rows of Suburbs and must change with that
        // table.
        const int suburb = between(0, 7);
        row.address =
            QStringLiteral("%1 %2").arg(between(1, 220)).arg(pickName(Streets, count(Streets)));
        row.city = QString::fromLatin1(Suburbs[suburb][0]);
        row.state = QStringLiteral("NSW");
        row.postcode = QString::fromLatin1(Suburbs[suburb][1]);
        // Home phones are unique: the family grouping keys on them.
        row.home = QStringLiteral("02 42%1 %2")
                       .arg(f / 10000 % 100, 2, 10, QLatin1Char('0'))
                       .arg(f % 10000, 4, 10, QLatin1Char('0'));
        row.mobile = QStringLiteral("04%1 %2 %3")
                         .arg(between(10, 99))
                         .arg(between(100, 999))
                         .arg(between(100, 999));
        // The apostrophe is dropped from the surname and the index is put at the end, so two
        // families of the same name still differ: Sarah O'Brien at index 12 becomes
        // sarah.obrien12.
        row.email =
            QStringLiteral("%1.%2%3@mail.example")
                .arg(row.first.toLower(), QString(row.last).remove(QLatin1Char('\'')).toLower())
                .arg(f);
        row.student = QStringLiteral("N");
        row.vendor = QStringLiteral("Y");
        addStudentRow(row);
        // Both lists grow together, so one index finds the same family in either.
        families.push_back({row.id, row.parent, row.last, row.home});
        familyRows.push_back(row);
    }

    const int levelCount = int(levels.size());
    // With fewer children than families, the later families have no child.
    for (int c = 0; c < plan.students; ++c) {
        // The first children found one family each, the others join one at random.
        const int f = c < plan.families ? c : between(0, plan.families - 1);
        const StudentRow &family = familyRows[size_t(f)];
        Person p;
        p.studentId = nextStudentId++;
        const bool girl = chance(0.5);
        p.first =
            girl ? pickName(GirlNames, count(GirlNames)) : pickName(BoyNames, count(BoyNames));
        p.last = family.last;
        p.family = family.id;
        // The draw may start before the first term and is then moved up to it with its full
        // length; a run past the last term is cut short. With 8 terms and a stay of 3, draws of
        // -2, -1 and 0 all give terms 0 to 2, while 7 gives term 7 alone.
        const int stay = between(1, plan.termsPerStudent);
        p.firstTerm = std::max(0, between(1 - stay, plan.terms - 1));
        p.lastTerm = std::min(plan.terms - 1, p.firstTerm + stay - 1);
        if (p.firstTerm > p.lastTerm)
            p.firstTerm = p.lastTerm;
        p.level = between(0, levelCount - 1);
        children.push_back(p);

        // The copy brings the surname, parent, address, phones and email of the family; whatever
        // is the child's own must be overwritten below.
        StudentRow row = family;
        row.id = p.studentId;
        row.first = p.first;
        row.vendor = QStringLiteral("N");
        row.student = QStringLiteral("Y");
        row.gender = girl ? QStringLiteral("Female") : QStringLiteral("Male");
        row.family = family.id;
        // Children are between 3 and 12 when they join.
        const QDate joined = terms[size_t(p.firstTerm)].start;
        // The age is counted back from the start of the child's first term, not from today.
        row.born = joined.addDays(-between(3 * 365, 12 * 365));
        // Only calendar years are compared, so a child born in December 2015 who joins in February
        // 2020 counts as five. Younger ones get an empty name, stored as null.
        row.school =
            joined.year() - row.born.year() >= 5 ? pickName(Schools, count(Schools)) : QString();
        row.detailsForm = joined.addDays(-between(1, 20));
        // Padded to six digits: 42 becomes S000042.
        row.barcode = QStringLiteral("S%1").arg(p.studentId, 6, 10, QLatin1Char('0'));
        row.notes = chance(0.05) ? QStringLiteral("Asthma: puffer in bag") : QString();
        row.internalNotes = chance(0.03)
                                ? QStringLiteral("Pays late: check the account before enrolling")
                                : QString();
        // Most passports are kept at the centre; some went home, some were never issued.
        const int passport = between(0, 9);
        // Of the ten equally spaced values, 0 to 5 give 1, 6 and 7 give 2, and 8 and 9 give 0.
        row.issued = passport < 6 ? 1 : passport < 8 ? 2 : 0;
        // A child not seen for two years is marked inactive.
        row.inactive = terms[size_t(p.lastTerm)].start < today.addYears(-2) ? 1 : 0;
        addStudentRow(row);
    }
}

} // namespace SampleData::detail
