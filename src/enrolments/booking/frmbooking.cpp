/*
 * Shows one booking with its notes, related enrolments and payment history, and starts the actions
 * on it. LoadUp reads the booking into the boxes, and many later actions take their ids back out
 * of them through fieldText, so the boxes are working state as well as display. Loading runs in
 * bookingStep, which skips a failed step silently; actions mostly run in guardedAction, which
 * reports the failure. Save writes the notes, checked against the snapshot in m_shown, and
 * studentsChanged refreshes the window when bookings change elsewhere.
 */
#include "frmbooking.h"

#include "access/permissions.h"
#include "core/bookingchanges.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "core/workingwindow.h"
#include "enrolments/bookingdetails.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each format has a positive and a negative section. This one does not group thousands and the
// next one does: 1234.5 becomes $1234.50 here and $1,234.50 there, and -5 becomes -$5.00 in both.
const QString bookingOwingFormat = QStringLiteral("$#####0.00;-$#####0.00");
const QString bookingListMoneyFormat = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");
// onLoad tests whether these names are registered and the click handlers call them. Sharing the
// constants keeps a button's state in step with the call behind it.
const QString bookingInvoiceProcedure = QStringLiteral("mReports::ShowInvoiceStatement");
const QString bookingScheduleProcedure = QStringLiteral("mReports::ShowFamilySchedule");

// Runs one step of a load; a failing step is skipped without a message.
void bookingStep(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
    }
}

// Read-only instead of disabled, so the text can still be selected and copied. QLineEdit and
// QPlainTextEdit have no common base with setReadOnly, hence the two casts; another kind of widget
// would get the colour alone.
void bookingLock(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setReadOnly(true);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(box))
        text->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(0x8000000FLL)); // the window's own colour
    box->setPalette(p);
}

// Headers and widths are paired by index, so there must be a width for each header. The result is
// a grid with just a fixed heading row, under which the loaders append from row 1. Centring is a
// step of its own, so it is still tried when the set-up fails part way.
void bookingSetupGrid(ui::FlexGrid *grid, const QStringList &headers, const QList<int> &widths)
{
    bookingStep([&] {
        grid->setFixedCols(0);
        grid->setCols(int(headers.size()));
        grid->setRows(1);
        grid->setFixedRows(1);
        grid->setGridRow(0);
        for (int c = 0; c < headers.size(); ++c) {
            grid->setGridCol(c);
            grid->setTextMatrix(0, c, headers[c]);
            grid->setColWidth(c, widths[c]);
        }
    });
    bookingStep([&] {
        // After the set-up step the heading is the only row, so this does not reach rows added
        // later; the loaders align those themselves.
        for (int r = 0; r < grid->rows(); ++r)
            for (int c = 0; c < grid->cols(); ++c)
                grid->setCellAlignment(r, c, ui::flexAlignCenterCenter);
    });
}

// The text of a window's child by name (and index in its control array): a box's
// text, a combo box's shown text.
QString bookingChildText(QObject *window, const QString &name, int index = -1)
{
    // Members of a control array share one object name and are told apart by controlIndex; a
    // negative index takes the first child of that name. The search goes through all levels of
    // children, so tabs and frames do not matter. No match gives an empty string, not an error.
    for (QWidget *w : window->findChildren<QWidget *>(name)) {
        if (index >= 0 && ui::controlIndex(w) != index)
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            return text->toPlainText();
        // Line edits and labels both publish their content as the text property, so no cast is
        // needed. A widget without that property gives an empty string.
        return w->property("text").toString();
    }
    return QString();
}

// Finds the class windows by name, without needing their header. The list is a snapshot that does
// not follow windows opened or closed afterwards, so each handler asks for it afresh.
QList<ui::Form *> bookingOpenClassViews()
{
    QList<ui::Form *> out;
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == QStringLiteral("frmViewClass"))
            out << f;
    return out;
}

void bookingWarn(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmBooking::frmBooking()
{
    setCaption(QStringLiteral("Booking Details"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::headingLabel(QStringLiteral("Booking Details"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = ui::sectionLabel(QStringLiteral("About This Booking"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    // The numbers are used throughout the class: 0 booking id, 1 student id, 2 class id, 3 owing,
    // 4 status, 5 notes. Number 5 is a QPlainTextEdit and the others are QLineEdits, a difference
    // setFieldText relies on.
    for (int i = 0; i <= 4; ++i)
        txtField.add(i, new QLineEdit(this));
    txtNotes = new QPlainTextEdit(this);
    txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtField.add(5, txtNotes);
    // Hidden but not idle: the related list and several buttons read the student id from this box,
    // so it must stay filled.
    txtField[1]->hide();
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtParentNotes = new QPlainTextEdit(this);
    txtParentNotes->setObjectName(QStringLiteral("txtParentNotes"));
    txtParentNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNotes->setMaximumHeight(ui::twipsToPixels(1500));
    txtParentNotes->setMaximumHeight(ui::twipsToPixels(1500));
    // Box 5 is left out because the notes are what the user edits here, and box 1 because it is
    // hidden.
    for (int i : {0, 2, 3, 4})
        bookingLock(txtField[i]);
    bookingLock(txtName);
    bookingLock(txtParentNotes);

    // Captions 6 and 7 belong to txtName and txtParentNotes, which are not part of txtField. Index
    // 1 has no caption since its box is hidden.
    const struct
    {
        int index;
        const char *caption;
    } labels[] = {{0, "Booking ID (BKID):"}, {2, "Class ID (CID):"}, {3, "Owing:"},
                  {4, "Status:"},           {5, "Booking Notes:"},  {6, "Name:"},
                  {7, "Parent/Medical Notes:"}};
    for (const auto &l : labels)
        lblField.add(l.index, new QLabel(QString::fromLatin1(l.caption), this));
    lblField[5]->setBuddy(txtNotes); // the notes named by their caption

    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdSave->setToolTip(QStringLiteral("Save changes to student record"));
    cmdDelClass = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelClass"), this);
    Command2 = ui::namedButton(QStringLiteral("Edit Student"), QStringLiteral("Command2"), this);
    Command2->setToolTip(QStringLiteral("View or Edit this student's information"));
    cmdReceivePayment = ui::namedButton(QStringLiteral("Receive Payments"),
                                        QStringLiteral("cmdReceivePayment"), this);
    cmdReceivePayment->setToolTip(QStringLiteral("Receive payments from students"));
    cmdPrintConfirmation = ui::namedButton(QStringLiteral("Class Details Slip"),
                                           QStringLiteral("cmdPrintConfirmation"), this);
    cmdPrintConfirmation->setToolTip(QStringLiteral("Print class details slip"));
    cmdDetailsForm = ui::namedButton(QStringLiteral("Details + Declaration Form"),
                                     QStringLiteral("cmdDetailsForm"), this);
    cmdDetailsForm->setToolTip(
        QStringLiteral("Print form to obtain details of student incl consent"));
    cmdDiscount =
        ui::namedButton(QStringLiteral("Absence Discount"), QStringLiteral("cmdDiscount"), this);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto *related = new QWidget(tabs);
    grdE = new ui::FlexGrid(related);
    grdE->setObjectName(QStringLiteral("grdE"));
    cmdRefresh = ui::namedButton(QString(), QStringLiteral("cmdRefresh"), related);
    cmdRefresh->setIcon(ui::standardIcon(QStyle::SP_BrowserReload));
    cmdFamily = ui::namedButton(QStringLiteral("Edit Family Contact Person"),
                                QStringLiteral("cmdFamily"), related);
    cmdView = ui::namedButton(QStringLiteral("View Class"), QStringLiteral("cmdView"), related);
    cmdSchedule =
        ui::namedButton(QStringLiteral("Family Schedule"), QStringLiteral("cmdSchedule"), related);
    cmdInvoice = ui::namedButton(QStringLiteral("Invoice"), QStringLiteral("cmdInvoice"), related);
    auto *relatedButtons = new QHBoxLayout;
    for (QPushButton *b : {cmdRefresh, cmdFamily, cmdView, cmdSchedule, cmdInvoice})
        relatedButtons->addWidget(b);
    relatedButtons->addStretch();
    auto *relatedLayout = new QVBoxLayout(related);
    relatedLayout->addWidget(grdE);
    relatedLayout->addLayout(relatedButtons);
    tabs->addTab(related, QStringLiteral("Related Enrolments"));
    auto *history = new QWidget(tabs);
    grd2 = new ui::FlexGrid(history);
    grd2->setObjectName(QStringLiteral("grd2"));
    (new QVBoxLayout(history))->addWidget(grd2);
    tabs->addTab(history, QStringLiteral("Payment History"));

    auto *boxes = new QGridLayout;
    boxes->addWidget(lblField[0], 0, 0);
    boxes->addWidget(txtField[0], 0, 1);
    boxes->addWidget(lblField[6], 0, 2);
    boxes->addWidget(txtName, 0, 3);
    boxes->addWidget(lblField[2], 1, 0);
    boxes->addWidget(txtField[2], 1, 1);
    boxes->addWidget(lblField[4], 1, 2);
    boxes->addWidget(txtField[4], 1, 3);
    boxes->addWidget(lblField[3], 2, 0);
    boxes->addWidget(txtField[3], 2, 1);
    boxes->addWidget(txtField[1], 2, 3);
    // Kept as a member because showCancelled later moves txtParentNotes within this grid.
    m_notesLayout = new QGridLayout;
    m_notesLayout->addWidget(lblField[5], 0, 0, Qt::AlignTop);
    m_notesLayout->addWidget(txtNotes, 0, 1);
    m_notesLayout->addWidget(lblField[7], 0, 2, Qt::AlignTop);
    m_notesLayout->addWidget(txtParentNotes, 0, 3);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdSave, cmdDelClass, Command2, cmdReceivePayment, cmdPrintConfirmation,
                           cmdDetailsForm, cmdDiscount})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(Label1);
    titles->addWidget(Label2);
    titles->addStretch();
    head->addWidget(Image1, 0, Qt::AlignTop);
    head->addLayout(titles, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(boxes);
    layout->addLayout(m_notesLayout);
    layout->addLayout(buttons);
    layout->addWidget(tabs, 1);
    resize(760, 600);

    connect(cmdSave, &QPushButton::clicked, this, &frmBooking::cmdSave_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmBooking::cmdRefresh_Click);
    connect(cmdDelClass, &QPushButton::clicked, this, &frmBooking::cmdDelClass_Click);
    connect(Command2, &QPushButton::clicked, this, &frmBooking::Command2_Click);
    connect(cmdFamily, &QPushButton::clicked, this, &frmBooking::cmdFamily_Click);
    connect(cmdView, &QPushButton::clicked, this, &frmBooking::cmdView_Click);
    connect(cmdSchedule, &QPushButton::clicked, this, &frmBooking::cmdSchedule_Click);
    connect(cmdInvoice, &QPushButton::clicked, this, &frmBooking::cmdInvoice_Click);
    connect(cmdPrintConfirmation, &QPushButton::clicked, this,
            &frmBooking::cmdPrintConfirmation_Click);
    connect(cmdDetailsForm, &QPushButton::clicked, this, &frmBooking::cmdDetailsForm_Click);
    connect(cmdReceivePayment, &QPushButton::clicked, this, &frmBooking::cmdReceivePayment_Click);
    connect(cmdDiscount, &QPushButton::clicked, this, &frmBooking::cmdDiscount_Click);
    connect(grdE, &ui::FlexGrid::dblClick, this, &frmBooking::grdE_DblClick);
    connect(grd2, &ui::FlexGrid::dblClick, this, &frmBooking::grd2_DblClick);
}

void frmBooking::onLoad()
{
    bookingSetupGrid(grd2, {QStringLiteral("PID"), QStringLiteral("BKID"), QStringLiteral("Program"),
                            QStringLiteral("Day/Time"), QStringLiteral("Amount"),
                            QStringLiteral("Method")},
                     {650, 500, 1400, 3200, 1000, 1200});
    // The class id column has width 0: it is out of sight, but cmdView_Click reads the class to
    // open from it.
    bookingSetupGrid(grdE, {QStringLiteral("CID"), QStringLiteral("Student"), QStringLiteral("Class"),
                            QStringLiteral("Instructor"), QStringLiteral("Status"),
                            QStringLiteral("Owing")},
                     {0, 1500, 2600, 1600, 1200, 1000});
    bookingStep([this] { core::ShowClassSearchLogo(Image1); });
    bookingStep([this] { core::PlaceOnMainWindow(this); });
    // The report documents belong to the report subsystem: their buttons wait for it.
    cmdInvoice->setEnabled(ui::IsProcedureRegistered(bookingInvoiceProcedure));
    cmdSchedule->setEnabled(ui::IsProcedureRegistered(bookingScheduleProcedure));
    // A button stays disabled when the window tested for it is not registered, so a click cannot
    // lead to a window that does not exist.
    cmdDiscount->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmAbsentRec")));
    cmdPrintConfirmation->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmRptConfSlip")));
    cmdReceivePayment->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPayments")));
    cmdDetailsForm->setEnabled(ui::IsWindowRegistered(Global::DetailsFormName));
    // A credit, payment or booking of the family made anywhere shows in the related list.
    connect(&core::BookingChanges::instance(), &core::BookingChanges::studentsChanged, this,
            &frmBooking::studentsChanged, Qt::UniqueConnection);
}

// The lookup goes by name and number, so the notes box and the line boxes are read alike. The
// const_cast is there because the helper takes a non-const object; nothing is changed through it.
QString frmBooking::fieldText(int index) const
{
    return bookingChildText(const_cast<frmBooking *>(this), QStringLiteral("txtField"), index);
}

// The notes must take the first branch: the static_cast in the other is unchecked and holds just
// for the QLineEdit boxes.
void frmBooking::setFieldText(int index, const QString &text)
{
    if (index == 5)
        txtNotes->setPlainText(text);
    else
        static_cast<QLineEdit *>(txtField[index])->setText(text);
}

// onLoad gives the grids their columns, so load() has to come before the rows are filled.
void frmBooking::LoadUp(qint32 lngBKID)
{
    load();
    // The window's reads together (over a slow link their pages in a few waves, read under
    // one lock); each step's failure only ends that step, as before, and asks nothing.
    bookingStep([&] { imodEnrolments::ReadBookingWindow(lngBKID, [&] { loadBooking(lngBKID); }); });
}

// Each box is filled in its own step, so one unreadable column leaves its box alone and the rest
// still load. The order matters: the two lists at the end take their ids from boxes 0, 1 and 2,
// which must be filled by then. If no row is found the boxes and m_bookingId stay as they were,
// but the lists are still read.
void frmBooking::loadBooking(qint32 lngBKID)
{
    std::unique_ptr<jet::Recordset> rs;
    bookingStep([&] {
        rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM Bookings WHERE BookingID=") +
                                           Global::SqlNumber(lngBKID) + QLatin1Char(';'));
    });
    if (rs && !rs->eof()) {
        // Turns a null column into an empty string, so the steps below need a single test for
        // emptiness and do not convert a null.
        auto text = [&rs](const QString &column) {
            const QVariant v = rs->value(column);
            return v.isNull() ? QString() : vb::CStr(v);
        };
        // Set once the row is known to exist. While it is 0, studentsChanged ignores what it is
        // told.
        bookingStep([&] { m_bookingId = lngBKID; });
        // Takes a snapshot of the Notes column as it is now. cmdSave_Click hands it to writeShown
        // to notice a change made meanwhile, and studentsChanged asks it whether the box holds
        // unsaved typing.
        bookingStep([&] {
            m_shown = core::ShownRecord::read(QStringLiteral("booking"), QStringLiteral("Bookings"),
                                              QStringLiteral("BookingID"), lngBKID, {},
                                              {QStringLiteral("Notes")});
            m_shown.setName(QStringLiteral("#") + QString::number(lngBKID));
        });
        bookingStep([&] {
            if (!text(QStringLiteral("BookingID")).isEmpty())
                setFieldText(0, text(QStringLiteral("BookingID")));
        });
        bookingStep([&] {
            // The student id is kept twice: m_studentId is compared with the ids of changed
            // students, while box 1 serves the list and the buttons. An empty column leaves both
            // untouched.
            if (!text(QStringLiteral("StudentID")).isEmpty()) {
                m_studentId = vb::CLng(rs->value(QStringLiteral("StudentID")));
                setFieldText(1, QString::number(m_studentId));
            }
        });
        bookingStep([&] {
            if (!text(QStringLiteral("ClassID")).isEmpty())
                setFieldText(2, text(QStringLiteral("ClassID")));
        });
        bookingStep([&] {
            setFieldText(3, vb::Format(QVariant::fromValue(imodEnrolments::GetBookingOwing(lngBKID)),
                                       bookingOwingFormat));
        });
        // Reads the notes by m_studentId, so it has to follow the StudentID step.
        bookingStep([&] {
            if (imodStudents::HasStudentNotes(vb::CLng(rs->value(1))))
                txtParentNotes->setPlainText(imodStudents::GetStudentNotes(m_studentId));
        });
        bookingStep([&] {
            const QString status = text(QStringLiteral("Status"));
            if (status.isEmpty())
                return;
            setFieldText(4, status);
            // The test ignores case. It comes after the parent's notes were filled in, because
            // showCancelled puts the reason into that same box and the later text has to win.
            if (fieldText(4).toUpper() == QStringLiteral("CANCELLED"))
                showCancelled(text(QStringLiteral("CancelReason")));
        });
        bookingStep([&] {
            if (!text(QStringLiteral("Notes")).isEmpty())
                setFieldText(5, text(QStringLiteral("Notes")));
            // Ties the column to its box after the box has been filled, so that the loaded text is
            // not taken for the user's typing.
            m_shown.showsIn(QStringLiteral("Notes"), txtNotes);
        });
        bookingStep([&] {
            txtName->setText(imodStudents::GetStudentName(vb::CLng(rs->value(QStringLiteral("StudentID")))));
        });
    }
    // rs is null when the query itself failed. The recordset is closed before the lists below
    // start their own reads.
    bookingStep([&] {
        if (rs)
            rs->close();
    });
    bookingStep([this] { Load_Payment_History(); });
    bookingStep([this] { Load_Related_Enrolments(); });
}

// Works one way: no method of this class puts the notes box back, so the window keeps this layout
// until it closes. txtNotes is hidden but keeps its text, and Save still writes that text, not the
// reason shown.
void frmBooking::showCancelled(const QString &reason)
{
    txtNotes->hide();
    txtParentNotes->setPlainText(reason);
    // The reason takes the notes box's place, 7455 twips wide.
    m_notesLayout->removeWidget(txtParentNotes);
    // One row and three columns from column 1, so the box covers columns 1 to 3, including the
    // place of the caption hidden below.
    m_notesLayout->addWidget(txtParentNotes, 0, 1, 1, 3, Qt::AlignLeft);
    txtParentNotes->setFixedWidth(ui::twipsToPixels(7455));
    lblField[7]->hide();
    lblField[5]->setText(QStringLiteral("Reason for Cancellation:"));
}

// Makes the first data row current and selects it from the first to the last column; with six
// columns that is 0 to 5. With the heading alone there is no row to choose, and the click
// handlers' tests for row 0 deal with that case.
void frmBooking::finishGrid(ui::FlexGrid *grid)
{
    if (grid->rows() > 1)
        grid->setGridRow(1);
    grid->setGridCol(0);
    grid->setColSel(grid->cols() - 1);
}

// Cuts the grid back to its heading, then appends a row for each enrolment, so it can be called
// again at any time. The program comes from the class in box 2 and the family from the student in
// box 1. Val reads an empty box as 0, so a window without a booking looks up id 0 and does not
// fail on the conversion.
void frmBooking::Load_Related_Enrolments()
{
    grdE->setRows(1);
    const qint32 programId = imodClasses::GetClassProgramId(vb::CLng(vb::Val(fieldText(2))));
    const qint32 familyId = imodStudents::GetFamilyID(vb::CLng(vb::Val(fieldText(1))));
    // Remembered for studentsChanged, which checks changed students against this family without
    // looking it up again.
    m_familyId = familyId;
    for (const imodEnrolments::RelatedEnrolment &e :
         imodEnrolments::ReadRelatedEnrolments(programId, familyId)) {
        // The row count before growing is the index of the new row: with the heading alone it is
        // 1, so the first enrolment goes into row 1. The cells below follow the column order set
        // in onLoad.
        const int row = grdE->rows();
        grdE->setRows(row + 1);
        grdE->setGridRow(row);
        const QStringList cells = {QString::number(e.classId), e.student, e.classText, e.instructor,
                                   e.status,
                                   vb::Format(QVariant::fromValue(e.owing), bookingListMoneyFormat)};
        for (int c = 0; c < cells.size(); ++c)
            grdE->setTextMatrix(row, c, cells[c]);
        grdE->setCellAlignment(row, 4, ui::flexAlignCenterCenter);
        grdE->setCellAlignment(row, 5, ui::flexAlignCenterCenter);
    }
    finishGrid(grdE);
}

// Answers the BookingChanges signal with two separate tests. If this booking's student is among
// the ids, owing, status and payments are read again; if that student or a family member is, the
// related list is. For a list with just a sibling, own is false and the second part alone runs.
void frmBooking::studentsChanged(const QList<qint32> &studentIds)
{
    // No booking was loaded, so there is nothing to refresh.
    if (m_bookingId == 0)
        return;
    guardedAction([this, &studentIds] {
        const bool own = studentIds.contains(m_studentId);
        if (own) {
            // A payment, credit or change of status of the student's may be this booking's.
            // A booking deleted meanwhile keeps the status shown: its save is refused.
            setFieldText(3, vb::Format(QVariant::fromValue(
                                           imodEnrolments::GetBookingOwing(m_bookingId)),
                                       bookingOwingFormat));
            const QString status = imodEnrolments::GetBookingStatus(m_bookingId);
            if (!status.isEmpty()) {
                // The status box is updated in any case; the layout changes under the conditions
                // below. A hidden notes box means showCancelled has already run, so the reason is
                // not laid out a second time. If the snapshot cannot tell whether there is typing,
                // value_or counts that as none.
                setFieldText(4, status);
                // Cancelled meanwhile: its reason takes the notes' place, as when the window
                // opens on it, unless the notes hold typing not yet saved.
                if (status.toUpper() == QStringLiteral("CANCELLED") && !txtNotes->isHidden() &&
                    !m_shown.typedIn(QStringLiteral("Notes")).value_or(false))
                    showCancelled(imodEnrolments::ReadCancelReason(m_bookingId));
            }
            Load_Payment_History();
        }
        // The list is the family's: a sibling's change shows too, another family's never.
        // Whoever was told, the family is read once.
        if (own || !imodStudents::FamilyMembersAmong(m_familyId, studentIds).isEmpty())
            Load_Related_Enrolments();
    });
}

// Rebuilds the grid from the booking id in box 0. Column 0 must stay the payment id, since
// grd2_DblClick reads it back to open the receipt.
void frmBooking::Load_Payment_History()
{
    grd2->setRows(1);
    for (const imodEnrolments::PaymentHistoryLine &p :
         imodEnrolments::ReadPaymentHistory(vb::CLng(vb::Val(fieldText(0))))) {
        const int row = grd2->rows();
        grd2->setRows(row + 1);
        grd2->setGridRow(row);
        const QStringList cells = {QString::number(p.paymentId), QString::number(p.bookingId),
                                   p.program, p.classText,
                                   vb::Format(QVariant::fromValue(p.amount), bookingOwingFormat),
                                   p.method};
        for (int c = 0; c < cells.size(); ++c) {
            grd2->setTextMatrix(row, c, cells[c]);
            grd2->setCellAlignment(row, c, ui::flexAlignCenterCenter);
        }
    }
    finishGrid(grd2);
}

// The reporting counterpart of bookingStep: a failure ends the whole action and is shown in one
// box. Code after the call still runs, so a caller that must know the outcome needs its own flag,
// as cmdSave_Click has.
void frmBooking::guardedAction(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        bookingWarn(QStringLiteral("The booking could not be handled.\r\nErr#") +
                    QString::number(e.number) + QStringLiteral(" - ") + e.description);
    }
}

// The window closes on Written alone. A conversion error, a reload, a missing booking or a refusal
// leaves saved false, and the window stays open.
void frmBooking::cmdSave_Click()
{
    bool saved = false;
    guardedAction([this, &saved] {
        // An empty or wrong number box is no booking: the conversion fails here.
        const qint32 id = vb::CLng(fieldText(0));
        // Read again inside the write: a booking deleted, or its notes changed, on another
        // workstation meanwhile is told and the window stays.
        const QString notes = txtNotes->toPlainText();
        switch (core::writeShown(m_shown, core::ShownAction::Save,
                                 [&] { return imodEnrolments::SaveBookingNotes(id, notes); })) {
        case core::ShownWrite::Written: saved = true; break;
        case core::ShownWrite::Reload:
            // The order counts: the snapshot is read anew, the box takes its notes in place of
            // what was typed, and boxesShown then records that the box shows them. Otherwise the
            // new text could pass for unsaved typing. Nz guards the conversion against null notes.
            m_shown.reread();
            txtNotes->setPlainText(vb::CStr(vb::Nz(m_shown.value(QStringLiteral("Notes")))));
            m_shown.boxesShown();
            break;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: break;
        }
    });
    if (!saved)
        return;
    // Each view reloads in a guard of its own, so a failure in one is reported but stops neither
    // the other views nor the closing of this window. The notes are already written by now.
    for (ui::Form *view : bookingOpenClassViews()) {
        guardedAction([view] {
            ui::callByName(view, QStringLiteral("Load_Students"));
            ui::callByName(view, QStringLiteral("Load_Waitlist"));
        });
    }
    unload();
}

void frmBooking::cmdRefresh_Click()
{
    guardedAction([this] { Load_Related_Enrolments(); });
}

// Hands the password window this form, the name of the operation and one argument as text, so ids
// are passed in their text form. The operation itself is not carried out here, and without a
// password window nothing happens.
void frmBooking::requestAuthorisation(const QString &operation, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), operation, extra});
}

// Both branches name the same operation and pass the booking id as text. The user's right decides
// whether confirmation is requested under the current user's id or the password window comes
// first; this method deletes nothing itself.
void frmBooking::cmdDelClass_Click()
{
    guardedAction([this] {
        if (Global::CurrentUserRights().Permissions(28) == 1)
            frmConfirmDelete::Request(QStringLiteral("Delete Booking"), fieldText(0),
                                      Global::CurrentUserId);
        else
            requestAuthorisation(QStringLiteral("Delete Booking"), fieldText(0));
    });
}

// With the right, the student's record is filled by LoadUp before it is shown. Without it, the
// same student id goes to the password window as text.
void frmBooking::Command2_Click()
{
    guardedAction([this] {
        if (Global::CurrentUserRights().Permissions(3) == 1) {
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {vb::CLng(vb::Val(fieldText(1))),
                                QVariant::fromValue(static_cast<QObject *>(this)), QString()});
                record->showForm();
            }
        } else {
            requestAuthorisation(QStringLiteral("Edit Student from Bkg Window"), fieldText(1));
        }
    });
}

// The family is that of this booking's student, not of the selected line; the row test just makes
// the button do nothing while the heading is selected. Family id 0 means an individual, who gets
// an explanation instead of a window.
void frmBooking::cmdFamily_Click()
{
    guardedAction([this] {
        if (grdE->rowSel() == 0)
            return;
        const qint32 familyId = imodStudents::GetFamilyID(vb::CLng(vb::Val(fieldText(1))));
        if (familyId == 0) {
            bookingWarn(QStringLiteral("This student is an individual and so there is no family "
                                       "contact person to edit."));
        } else if (Global::CurrentUserRights().Permissions(3) == 1) {
            if (ui::Form *family = ui::CreateWindowByName(QStringLiteral("frmFamDetails"))) {
                ui::callByName(family, QStringLiteral("LoadUp"),
                               {familyId, QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
                family->showForm();
            }
        } else {
            requestAuthorisation(QStringLiteral("Family from Students"), QString::number(familyId));
        }
    });
}

// Brings an open view of the class to the front if there is one, so a second window for the same
// class is not opened from here. Otherwise it creates a view and loads the class into it.
void frmBooking::cmdView_Click()
{
    guardedAction([this] {
        if (grdE->rowSel() == 0)
            return;
        // Takes the class id from the zero-width first column of the current row.
        const qint32 classId = vb::CLng(vb::Val(grdE->textMatrix(grdE->gridRow(), 0)));
        // Class views are matched by number: a box reading "012" is class 12.
        for (ui::Form *view : bookingOpenClassViews()) {
            if (vb::Val(view->recordId()) == classId) {
                view->showForm();
                return;
            }
        }
        ui::Form *view = ui::CreateWindowByName(QStringLiteral("frmViewClass"));
        if (!view)
            return;
        view->showForm();
        // Set before LoadOps is called, so the mode is already in place when the class is loaded.
        view->setProperty("ViewClassMode", QStringLiteral("Edit"));
        ui::callByName(view, QStringLiteral("LoadOps"),
                       {classId, imodClasses::IsOneOffClass(classId)});
    });
}

// Row 0 is the heading; a double-click with it selected opens nothing.
void frmBooking::grdE_DblClick()
{
    if (grdE->rowSel() > 0)
        cmdView_Click();
}

void frmBooking::cmdSchedule_Click()
{
    guardedAction([this] {
        // For a student without a family the contact name comes back as the text compared below,
        // so the two spellings must agree exactly. That case ends here, since the schedule is made
        // for a family.
        const QString family = imodStudents::GetFamilyContactName(
            imodStudents::GetFamilyID(vb::CLng(vb::Val(fieldText(1)))));
        if (family == QStringLiteral("(individual)")) {
            bookingWarn(QStringLiteral("This student is an individual. You cannot print a schedule "
                                       "for an individual. Please use a confirmation slip "
                                       "instead."));
            return;
        }
        const QString program = imodPrograms::GetProgramName(
            imodClasses::GetClassProgramId(vb::CLng(vb::Val(fieldText(2)))));
        ui::CallProcedure(bookingScheduleProcedure, {true, true, family, program, program, family});
    });
}

void frmBooking::cmdInvoice_Click()
{
    // Each step on its own: a failing one is skipped without a message.
    qint32 programId = 0;
    // Declared outside the steps so that each value outlives its own lookup. If the program lookup
    // fails, programId stays 0 and the dates are asked for with 0; a failed date stays an empty
    // variant, and the invoice is still requested.
    QVariant start, end;
    bookingStep([&] { programId = imodClasses::GetClassProgramId(vb::CLng(vb::Val(fieldText(2)))); });
    bookingStep([&] { start = imodPrograms::GetProgramStartDate(programId); });
    bookingStep([&] { end = imodPrograms::GetProgramEndDate(programId); });
    bookingStep([&] {
        ui::CallProcedure(bookingInvoiceProcedure,
                          {vb::CLng(vb::Val(fieldText(1))), start, end, true, programId});
    });
}

// The wording of the slip is taken from the boxes of the open class view and not read from the
// data file, which is why that window has to be open. The booking's own details come from this
// window.
void frmBooking::cmdPrintConfirmation_Click()
{
    guardedAction([this] {
        ui::Form *view = nullptr;
        for (ui::Form *f : bookingOpenClassViews()) {
            if (f->recordId() == fieldText(2)) {
                view = f;
                break;
            }
        }
        if (!view) {
            bookingWarn(QStringLiteral("The class details screen for this class has been closed. "
                                       "The class details screen must be open to print the class "
                                       "details slip."));
            return;
        }
        if (fieldText(4) == QStringLiteral("Waiting")) {
            bookingWarn(QStringLiteral("You cannot print Class Details Slips for waiting list "
                                       "bookings!"));
            return;
        }
        // The names and numbers are those of the class view's boxes, not of this window's. A child
        // that is not found gives an empty text, so renumbering a box there would leave a gap on
        // the slip without raising an error.
        const QString classText = bookingChildText(view, QStringLiteral("cboField"), 4) +
                                  QLatin1Char(' ') +
                                  bookingChildText(view, QStringLiteral("txtField"), 5) +
                                  QLatin1Char(' ') +
                                  bookingChildText(view, QStringLiteral("cboField"), 1);
        const QString dates = bookingChildText(view, QStringLiteral("txtField"), 8) +
                              QStringLiteral(" to ") +
                              bookingChildText(view, QStringLiteral("txtField"), 9);
        const QString instructor = bookingChildText(view, QStringLiteral("txtInstructor"));
        const QString program = bookingChildText(view, QStringLiteral("txtProgram"));
        ui::Form *slip = ui::LoadWindowByName(QStringLiteral("frmRptConfSlip"));
        if (!slip)
            return;
        slip->showForm();
        // The arguments go by position, so their order must match FillPage. Owing is passed as the
        // formatted text from box 3, while the booking id is converted to a number.
        ui::callByName(slip, QStringLiteral("FillPage"),
                       {fieldText(3), classText, dates, instructor, txtName->text(), fieldText(4),
                        vb::CLng(vb::Val(fieldText(0))), program, QString()});
    });
}

void frmBooking::cmdDetailsForm_Click()
{
    guardedAction([this] { Global::FillDetailsForm(vb::CLng(vb::Val(fieldText(1))), true, false); });
}

// Asks for the balance afresh instead of reading box 3, so a payment made since the box was filled
// counts. A default Currency is zero, so both a settled booking and a credit such as -5.00 end
// with the message.
void frmBooking::cmdReceivePayment_Click()
{
    guardedAction([this] {
        const qint32 id = vb::CLng(vb::Val(fieldText(0)));
        if (imodEnrolments::GetBookingOwing(id) <= vb::Currency()) {
            bookingWarn(QStringLiteral("There is no balance owing on this booking."));
            return;
        }
        imodMoney::ShowPaymentsForStudent(imodEnrolments::GetBookingStudentID(id));
    });
}

void frmBooking::cmdDiscount_Click()
{
    guardedAction([this] {
        ui::Form *discount = ui::LoadWindowByName(QStringLiteral("frmAbsentRec"));
        if (!discount)
            return;
        discount->showForm();
        ui::callByName(discount, QStringLiteral("Init"), {vb::CLng(vb::Val(fieldText(0)))});
    });
}

// Row 0 is the heading and opens nothing. text() reads the current cell, so the current column is
// moved to 0 to fetch the payment id and then put back where the user had it.
void frmBooking::grd2_DblClick()
{
    guardedAction([this] {
        if (grd2->gridRow() == 0)
            return;
        const int column = grd2->gridCol();
        grd2->setGridCol(0);
        const qint32 paymentId = vb::CLng(vb::Val(grd2->text()));
        imodMoney::ShowReceiptSummary(paymentId);
        grd2->setGridCol(column);
    });
}
