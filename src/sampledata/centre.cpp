// The centre: its settings, user accounts, ledger accounts, payment methods, pool areas,
// schools and events.
#include "core/structure.h"
#include "generator.h"
#include "platform/jet/connection.h"

namespace SampleData::detail {

namespace {

// One account of the office list below. The names in denied must match the permission columns
// letter for letter: one that matches no column withholds nothing, and no error tells of it.
struct UserDef
{
    const char *id;
    const char *name;
    bool admin;
    // Permissions withheld from the account (by column name); the rest are allowed.
    QStringList denied;
};

} // namespace

// Fills in the centre's own row and then the small tables that stand by themselves, each through
// its own writer. Every row's values go in the order of the columns its writer was given, so a
// column added or moved in one place must be in the other too.
void Generator::centreAndUsers()
{
    // All fifteen values go in with one arg() call, which fills the markers in a single pass: a
    // percent sign inside a value is not taken for a marker, as it could be with calls in a chain.
    // There is no WHERE, so the update reaches every row of CentreInfo.
    db.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = %1, ABN = %2, Address = %3, "
                              "City = %4, State = %5, Postcode = %6, Phone = %7, Email = %8, "
                              "Website = %9, Message = %10, ReceiptName = %11, Manager1 = %12, "
                              "Position1 = %13, Manager2 = %14, Position2 = %15")
                   .arg(text("Bluewater Swim School"), text("51 824 753 556"),
                        text("12 Harbour Road"), text("Port Kembla"), text("NSW"), text("2505"),
                        text("02 4274 1100"), text("office@bluewater.example"),
                        text("www.bluewater.example"), text("Happy swimming!"),
                        text("Bluewater Swim School"), text("Sarah Nguyen"), text("Centre Manager"),
                        text("Tom Fraser"), text("Head Coach")));

    // The template's default user and administrator stay; the office's own accounts join them.
    users = {QStringLiteral("i"), QStringLiteral("a")};
    // Runs parallel to users: the same index is the same person in both lists, so the loop below
    // appends to both together.
    userNames = {QStringLiteral("Default User"), QStringLiteral("Administrator")};
    const std::vector<UserDef> office = {
        {"sarah", "Sarah Nguyen", true, {}},
        {"tom", "Tom Fraser", false, {"UserAccounts", "DeletePayments", "ClearAccounts"}},
        {"reception",
         "Front Desk",
         false,
         {"UserAccounts", "DeletePayments", "ClearAccounts", "DeleteStudents", "DeleteClasses",
          "DeleteEmployees", "AuditTrail", "GLAccounts", "TaxCodes", "DeleteFamily"}},
    };
    // The permission columns come from the program's own list, and both the column names and each
    // row's values are built by walking it, so their order agrees whatever that order is.
    const QStringList &flags = imodStructure::UserPermissionColumns();
    QStringList columns = {"UserID", "Name", "Password", "Admin"};
    columns << flags;
    TableWriter userRows(db, QStringLiteral("Users"), columns);
    for (const UserDef &u : office) {
        QStringList values = {text(QString::fromLatin1(u.id)), text(QString::fromLatin1(u.name)),
                              text(QStringLiteral("swim")), number(qint64(u.admin ? 1 : 0))};
        // An account with an empty denied list gets 1 in every permission column; Tom Fraser's
        // gets 0 in three of them and 1 in the rest.
        for (const QString &flag : flags)
            values << number(qint64(u.denied.contains(flag) ? 0 : 1));
        userRows.add(values);
        users << QString::fromLatin1(u.id);
        userNames << QString::fromLatin1(u.name);
    }

    // The payment methods below name two of these accounts by number, 11100 and 11200, so those
    // numbers must stay the same in both tables.
    TableWriter accounts(db, QStringLiteral("Accounts"),
                         {"AccountNo", "Name", "Type", "TaxCode", "Bank"});
    accounts.add(
        {text("11100"), text("Cheque Account"), text("Asset"), text("N-T"), number(qint64(1))});
    accounts.add(
        {text("11200"), text("Undeposited Funds"), text("Asset"), text("N-T"), number(qint64(1))});
    accounts.add(
        {text("40010"), text("Joining Fees"), text("Income"), text("GST"), number(qint64(0))});
    accounts.add(
        {text("40020"), text("Swimming Lessons"), text("Income"), text("FRE"), number(qint64(0))});

    TableWriter methods(db, QStringLiteral("BankLink"),
                        {"BankLinkID", "PaymentType", "Account", "Exclude"});
    int method = 0;
    // A braced list is evaluated from left to right, so method is already raised when the account
    // is chosen: Cash is number 1 and goes to 11200, while the other four, 2 to 5, go to 11100.
    for (const char *name : {"Cash", "Cheque", "EFTPOS", "Credit Card", "Direct Deposit"})
        methods.add({number(qint64(++method)), text(QString::fromLatin1(name)),
                     text(method == 1 ? "11200" : "11100"), number(qint64(0))});

    TableWriter areas(db, QStringLiteral("PoolAreas"), {"AreaID", "AreaName"});
    areas.add({number(qint64(2)), text("Learners Pool")});

    TableWriter schools(db, QStringLiteral("School"),
                        {"SchoolName", "Address", "City", "SchoolState", "Postcode", "Phone",
                         "PrincipalName", "Notes"});
    for (const char *name : {"Port Kembla Public School", "Warrawong High School",
                             "Lake Heights Public School", "St Francis Primary"})
        schools.add({text(QString::fromLatin1(name)), text("1 School Street"), text("Port Kembla"),
                     text("NSW"), text("2505"), text(phone()), text("The Principal"),
                     text(QString())});

    TableWriter events(db, QStringLiteral("Events"), {"EventID", "EventName", "EventDate"});
    const QDate today = options.today;
    // Dates are counted from the generator's own today, not the clock: with a today of 1 March,
    // the events fall on 10 March, 24 March and 12 days before.
    events.add({number(qint64(1)), text("School swimming carnival"), date(today.addDays(9))});
    events.add({number(qint64(2)), text("Pool closed for maintenance"), date(today.addDays(23))});
    events.add({number(qint64(3)), text("Staff first aid refresher"), date(today.addDays(-12))});
}

// Runs after the terms and the payments have been made: it needs at least one term, as back() is
// undefined on an empty list, and the receipt counter at its final value. The last term in the
// list gives the default program name.
void Generator::finishCentre()
{
    // The next automatic receipt number follows the last one given, so that a payment
    // taken on the file never shares a number with one already there.
    db.execute(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = %1, DefaultProgramName = %2, "
                              "JoiningFee = %3")
                   .arg(number(qint64(nextReceipt)), text(terms.back().name), money(joiningFee)));
}

} // namespace SampleData::detail
