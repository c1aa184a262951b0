/*
 * Looks up tax, payment, sign-in, student and workstation data in the data file, and fills the
 * printable details form from a student's row. A look-up builds its SQL, opens a recordset and
 * reads the fields by position, so the order of the selected columns matters. Where a match must
 * be exact, the returned rows are compared again in code. FillDetailsForm needs the maker that
 * SetDetailsFormMaker puts in the window registry. The session look-ups and CountConnectedUsers
 * turn a failure into 0.
 */
#include "lookups.h"

#include "core/passwords.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/windowregistry.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/fieldvalues.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/os/computer.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <cerrno>

namespace Global {

namespace {

using core::detail::text;

// The first TaxCode row whose code equals the code exactly, through the action.
template <class Action> void withTaxCode(const QString &taxCode, Action action)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT TaxCode.* FROM TaxCode WHERE TaxCode=") + SqlText(taxCode) +
        QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext()) {
        // The WHERE clause only narrows the rows; this comparison is case-sensitive and decides.
        // With no exact match the action never runs, so the caller's starting value (0 or an empty
        // text) is the result.
        if (text(rs->value(0)) == taxCode) {
            action(*rs);
            return;
        }
    }
}

// The statement selects the whole row, so its readers address the fields by their position in the
// Students table; moving a column there changes what they read.
QString studentSql(qint32 studentId)
{
    return QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=") +
           SqlNumber(studentId) + QLatin1Char(';');
}

// Moves to the row whose first column is the student's ID; false when there is none.
bool seekStudent(jet::Recordset &rs, qint32 studentId)
{
    // The recordset stays on the row found, and the callers read their other columns from there.
    for (; !rs.eof(); rs.moveNext()) {
        if (!rs.value(0).isNull() && vb::CLng(rs.value(0)) == studentId)
            return true;
    }
    return false;
}

// Finds a widget on the form by its object name. A missing box raises an error that names it, so a
// box renamed on the form is noticed instead of being left blank.
QWidget *box(ui::Form *form, const char *name)
{
    auto *w = form->findChild<QWidget *>(QLatin1String(name));
    if (!w)
        throw vb::Error(vb::err::ObjectDoesNotSupport,
                        QStringLiteral("The details form has no box %1.").arg(QLatin1String(name)));
    return w;
}

using ui::boxText;
using ui::setBoxText;

// Gives the first column of the first row. No row and a failed query both give 0, so a caller
// cannot tell them apart.
qint32 firstId(const QString &sql)
{
    try {
        auto rs = irecObjectCode::OpenRecordset(sql);
        return rs->eof() ? 0 : vb::CLng(rs->value(0));
    } catch (...) {
        return 0;
    }
}

} // namespace

double GetTaxRate(const QString &taxCode)
{
    double rate = 0;
    // Column 2 holds a percentage, so 12.5 becomes the fraction 0.125 that TaxAtRate and
    // TaxIncluded expect.
    withTaxCode(taxCode, [&](jet::Recordset &rs) { rate = vb::CDbl(rs.value(2)) / 100.0; });
    return rate;
}

namespace {

// The percentage of a rate in ten-thousandths: 0.08875 gives 88750.
qint64 percentRaw(double rate)
{
    // Turning the percentage into a Currency fixes it at four decimals, so the tax functions
    // calculate with a whole number and not with the binary fraction.
    return vb::Currency(rate * 100.0).raw();
}

// A percentage's ten-thousandths in a whole: 100 % is 1,000,000.
constexpr qint64 WholePercentRaw = 100 * vb::Currency::Scale;

} // namespace

vb::Currency TaxAtRate(vb::Currency amount, double rate, int decimals)
{
    // For 100 at 8.875 % this is 100 x 88,750 / 1,000,000 = 8.875.
    return amount.scaled(percentRaw(rate), WholePercentRaw, decimals);
}

vb::Currency TaxIncluded(vb::Currency amount, double rate)
{
    const qint64 percent = percentRaw(rate);
    // The rate divided by one plus the rate stays a ratio of whole numbers, so only the final
    // amount is rounded. For 110 at 10 % it is 110 x 100,000 / 1,100,000 = 10.
    return amount.scaled(percent, WholePercentRaw + percent);
}

QString GetTaxCodeText(const QString &taxCode)
{
    QString description;
    withTaxCode(taxCode, [&](jet::Recordset &rs) { description = vb::CStr(rs.value(1)); });
    return description;
}

QString GetBankLinkValue(const QString &paymentType)
{
    // The whole table is read and the name is compared in code. The first exact match ends the
    // search, even when its account is empty.
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT BankLink.* FROM BankLink;"));
    for (; !rs->eof(); rs->moveNext()) {
        if (text(rs->value(1)) == paymentType)
            return text(rs->value(2));
    }
    return {};
}

bool CheckUserPassword(const QString &userId, const QString &password, bool showMessage)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT UserID, Password FROM Users WHERE UserID=") +
        SqlText(userId.toUpper()) + QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext()) {
        // PasswordMatches by itself accepts a Null for an empty entry, so the Null test has to
        // come before the call. The user ID passed on is the one read from the row, because
        // StoreUserPassword compares it exactly when it replaces a password with its hash.
        const QVariant stored = rs->value(1);
        // A Null password never matches here.
        if (!stored.isNull() &&
            Global::CheckUserPasswordValue(vb::CStr(rs->value(0)), stored, password))
            return true;
        if (showMessage) {
            ui::Dialogs::msgBox(QStringLiteral("The password that you entered was incorrect."),
                                ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        }
    }
    return false;
}

QString GetUserIdForBarcode(const QString &barcode)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Instructors.UserID FROM Instructors, Students WHERE "
                       "(Students.StudentID = Instructors.StudentID) AND (Students.Barcode=") +
        SqlText(barcode) + QStringLiteral(");"));
    // When several instructors share the barcode, the first row returned decides.
    return rs->eof() ? QString() : vb::CStr(rs->value(0));
}

int GetDetailsFormsExpiry()
{
    return vb::CInt(CentreSettings().Settings(CentreSettingIds::DetailsFormsExpire));
}

std::optional<QDateTime> GetDetailsFormDate(qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(studentSql(studentId));
    // The two empty results differ: the zero date means that the student was not found, and no
    // value means that the student has no completion date.
    if (!seekStudent(*rs, studentId))
        return vb::zeroDate();
    const QVariant completed = rs->value(16);
    // Null and an empty text both count as not completed; Null is tested first, so it is never
    // converted to text.
    if (completed.isNull() || vb::CStr(completed).isEmpty())
        return std::nullopt;
    return vb::CDate(completed);
}

qint32 SessionPaymentExists(qint32 bookingId, int session)
{
    // The inner join leaves out payments without an attendance row, since the session number is
    // kept in Attend and not in Payments.
    return firstId(QStringLiteral("SELECT PaymentID FROM Payments INNER JOIN Attend ON "
                                  "Attend.AttendanceID = Payments.AttendanceID ") +
                   QStringLiteral("WHERE Payments.BookingID=") + SqlNumber(bookingId) +
                   QStringLiteral(" AND Attend.[Session]=") + SqlNumber(session) +
                   QLatin1Char(';'));
}

qint32 GetAttendanceId(qint32 bookingId, int session)
{
    return firstId(QStringLiteral("SELECT AttendanceID FROM Attend WHERE (Attend.BKID=") +
                   SqlNumber(bookingId) + QStringLiteral(") AND (Attend.[Session]=") +
                   SqlNumber(session) + QStringLiteral(");"));
}

void SetDetailsFormMaker(DetailsFormMaker maker)
{
    ui::RegisterWindow(DetailsFormName, std::move(maker));
}

void FillDetailsForm(qint32 studentId, bool printNow, bool forPayment)
{
    auto rs = irecObjectCode::OpenRecordset(studentSql(studentId));
    // The student is looked for before the form is made, so an unknown ID creates no window and
    // shows no message.
    if (!seekStudent(*rs, studentId))
        return;
    if (!ui::IsWindowRegistered(DetailsFormName)) {
        ui::Dialogs::msgBox(QStringLiteral("The student details form is not available."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    ui::Form *form = ui::CreateWindowByName(DetailsFormName);
    if (!form)
        return;

    // One column to copy: its position in the row, the object name of the box that takes it, and
    // whether it is shown in capitals. The e-mail address and the medical notes keep their case.
    struct Fill
    {
        int column;
        const char *box;
        bool upper;
    };
    // The columns in their order; the address is built from columns 5 to 8.
    static const Fill fills[] = {
        {0, "txtID", true},         {1, "txtGivenName", true},
        {2, "txtFamilyName", true}, {3, "txtDOB", true},
        {4, "txtParentName", true}, {9, "txtHomePh", true},
        {10, "txtWorkPh", true},    {11, "txtMobilePh", true},
        {12, "txtEmail", false},    {13, "txtMedicalNotes", false},
        {14, "Text1", true},
    };
    for (const Fill &fill : fills) {
        const QString value = text(rs->value(fill.column));
        // An empty field leaves its box as the new form set it up.
        if (value.isEmpty())
            continue;
        QString shown = fill.upper ? value.toUpper() : value;
        // The ID is shown between asterisks: 57 becomes *57*.
        if (fill.column == 0)
            shown = QLatin1Char('*') + shown + QLatin1Char('*');
        setBoxText(box(form, fill.box), shown);
    }
    QWidget *address = box(form, "txtAddress");
    // The address columns with the separator put before each. Column 5 replaces the text of the
    // box and the later ones are added to it, so column 5 has to come first.
    static const struct
    {
        int column;
        const char *before;
    } parts[] = {{5, ""}, {6, "  "}, {7, "  "}, {8, " "}};
    for (const auto &part : parts) {
        const QString value = text(rs->value(part.column));
        // An empty part is skipped together with its separator. "1 High St", nothing, "Leeds" and
        // "LS1" give "1 High St  Leeds LS1", which is put in capitals after the loop.
        if (value.isEmpty())
            continue;
        setBoxText(address, part.column == 5
                                ? value
                                : boxText(address) + QLatin1String(part.before) + value);
    }
    setBoxText(address, boxText(address).toUpper());
    setBoxText(box(form, "txtDate"), vb::Format(vb::Date(), DateFormat));

    form->showForm();
    // The payment step comes before printing, so it has already run when Command1_Click is called.
    if (forPayment)
        ui::callByName(form, QStringLiteral("LoadForPayment"));
    if (printNow) {
        ui::callByName(form, QStringLiteral("Command1_Click"));
        // The form is unloaded here and must not be used afterwards; without printNow it stays
        // open for the user.
        form->unload();
    }
    rs->close();
}

QString GetWorkstationName()
{
    const QString name = os::computerName();
    if (name.isEmpty()) {
        // The code is copied at once, because later calls, such as those that build the message,
        // may change errno.
        const int code = errno;
        throw vb::Error(code, QStringLiteral("A system call returned an error code of ") +
                                  QString::number(code));
    }
    return name;
}

namespace {

// Both workstation counts use this statement, and othersInUse relies on its order: the name first,
// then the mark.
QString computersInUseSql()
{
    return QStringLiteral("SELECT Name, InUse FROM Computers;");
}

// The rows of computersInUseSql() marked in use (InUse "1") by computers other than this one.
int othersInUse(jet::Recordset &rs)
{
    // The name is read once before the loop; when the system cannot give it, the error goes to the
    // caller and nothing is counted.
    const QString self = GetWorkstationName();
    int others = 0;
    for (; !rs.eof(); rs.moveNext()) {
        const QString name = text(rs.value(0));
        // Spaces around the mark and the case of the name do not matter. On PC2, the rows PC1 "1",
        // pc2 "1" and PC3 "0" give 1.
        if (text(rs.value(1)).trimmed() == QLatin1String("1") &&
            name.compare(self, Qt::CaseInsensitive) != 0)
            ++others;
    }
    return others;
}

} // namespace

// Counts on the connection it is given and leaves this computer out, so 0 means that no other
// workstation is marked.
int CountOtherWorkstationsInUse(jet::Connection &connection)
{
    jet::Recordset rs(connection, computersInUseSql());
    return othersInUse(rs);
}

// The larger of two counts is used, because the marks and the open connections may describe the
// same workstations and adding them could count one twice. With 2 others marked and 3 other
// connections the result is 3 + 1 = 4.
int CountConnectedUsers()
{
    try {
        jet::Connection &db = DbConnection();
        if (!db.isOpen())
            db.open();
        auto rs = irecObjectCode::OpenRecordset(computersInUseSql());
        // The other connections to the file count too: a workstation whose mark was
        // cleared (the backup window's maintenance clears them all) still has it open.
        return std::max(othersInUse(*rs), db.otherConnections()) + 1;
    } catch (...) {
        // The error is read first, while its exception is still being handled, because the message
        // needs its number and description.
        const core::ErrorInfo error = core::currentError();
        const QString app = CentreSettings().ShortAppName();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when processing the list of users currently "
                           "connected to the database.\r\nErr#") +
                QString::number(error.number) + QStringLiteral(" - ") + error.description +
                QStringLiteral(".\r\nAs a result of this error, ") + app +
                QStringLiteral(" is unable to determine whether there are any other computers "
                               "connected to the data file. The compacting process will "
                               "continue but it will not complete successfully if other users "
                               "are connected to the database."),
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Unable to Determine User List"));
        // A successful count is at least 1, as it includes this computer, so 0 can only mean
        // failure.
        return 0;
    }
}

} // namespace Global
