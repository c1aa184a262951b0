/*
 * Finds a student by a scanned barcode, then offers actions on that student. The window moves
 * between two states: at ScanHeight the box waits for a code, at StudentHeight the code is locked
 * and the student's frame shows. cmdOK_Click enters the second state and stores m_studentId, which
 * the four actions use; cmdCancel_Click goes back, or closes the window when it is already
 * scanning. Errors from OK and from the actions go through guarded, which shows them in a box.
 */
#include "frmbarcode.h"

#include "access/permissions.h"
#include "core/errorinfo.h"
#include "core/imodvista.h"
#include "core/lookups.h"
#include "core/workingwindow.h"
#include "enrolments/bookingdetails.h"
#include "money/imodmoney.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmBarcode::frmBarcode()
{
    setCaption(QStringLiteral("Student Quick Launch"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::headingLabel(QStringLiteral("Student Quick Launch"), this);
    txtBarcode = new QLineEdit(this);
    txtBarcode->setObjectName(QStringLiteral("txtBarcode"));
    txtBarcode->setMaxLength(50);
    cmdOK = ui::namedButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Esc"), QStringLiteral("cmdCancel"), this);
    // The student's labels and buttons are children of this widget, so setHeight shows or hides
    // them together by switching it alone.
    fraStudent = new QWidget(this);
    lblBarcode = new QLabel(fraStudent);
    lblBarcode->setTextFormat(Qt::PlainText); // text from the data file, never markup
    lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
    lblName = new QLabel(fraStudent);
    lblName->setTextFormat(Qt::PlainText);
    lblName->setObjectName(QStringLiteral("lblName"));
    cmdAttendance = ui::namedButton(QStringLiteral("Mark Attendance"),
                                    QStringLiteral("cmdAttendance"), fraStudent);
    cmdPayment = ui::namedButton(QStringLiteral("Receive Payments"), QStringLiteral("cmdPayment"),
                                 fraStudent);
    cmdEditStudent = ui::namedButton(QStringLiteral("View/Edit Student Details"),
                                     QStringLiteral("cmdEditStudent"), fraStudent);
    cmdDDForm = ui::namedButton(QStringLiteral("Print Details + Declaration Form"),
                                QStringLiteral("cmdDDForm"), fraStudent);

    auto *scan = new QGridLayout;
    scan->addWidget(ui::sectionLabel(QStringLiteral("Scan Barcode"), this), 0, 0, 1, 4);
    scan->addWidget(ui::boxLabel(QStringLiteral("Scan Student Barcode:"), txtBarcode, this), 1, 0);
    scan->addWidget(txtBarcode, 1, 1);
    scan->addWidget(cmdOK, 1, 2);
    scan->addWidget(cmdCancel, 1, 3);
    auto *student = new QGridLayout(fraStudent);
    student->setContentsMargins(0, 0, 0, 0);
    student->addWidget(ui::sectionLabel(QStringLiteral("Student Information & Functions"),
                                        fraStudent),
                       0, 0, 1, 2);
    student->addWidget(new QLabel(QStringLiteral("Student Barcode:"), fraStudent), 1, 0);
    student->addWidget(lblBarcode, 1, 1);
    student->addWidget(new QLabel(QStringLiteral("Full Name:"), fraStudent), 2, 0);
    student->addWidget(lblName, 2, 1);
    student->addWidget(cmdAttendance, 3, 0);
    student->addWidget(cmdPayment, 3, 1);
    student->addWidget(cmdEditStudent, 4, 0);
    student->addWidget(cmdDDForm, 4, 1);

    auto *text = new QVBoxLayout;
    // Kept because setHeight measures this column by itself, leaving the logo out of the needed
    // height.
    m_controls = text;
    text->addWidget(Label1);
    text->addLayout(scan);
    text->addWidget(fraStudent);
    text->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    // setHeight uses fraStudent, m_controls and the window's layout, so it cannot be called before
    // all three are in place.
    setHeight(ScanHeight);

    setDefaultButton(cmdOK);
    setCancelButton(cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &frmBarcode::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBarcode::cmdCancel_Click);
    connect(cmdAttendance, &QPushButton::clicked, this, &frmBarcode::cmdAttendance_Click);
    connect(cmdPayment, &QPushButton::clicked, this, &frmBarcode::cmdPayment_Click);
    connect(cmdEditStudent, &QPushButton::clicked, this, &frmBarcode::cmdEditStudent_Click);
    connect(cmdDDForm, &QPushButton::clicked, this, &frmBarcode::cmdDDForm_Click);
}

void frmBarcode::onLoad()
{
    setHeight(ScanHeight);
    // The logo and the placement may each fail without a message; the window is usable without
    // them.
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
}

// Expects one of the two height constants. The frame shows on an exact match with StudentHeight,
// so any other value, even a taller one, hides it.
void frmBarcode::setHeight(int twips)
{
    // The student part shows only at the taller height, which grows further when our
    // fonts need more to show every control (the logo beside them may be cut); the
    // frame follows.
    fraStudent->setVisible(twips == StudentHeight);
    // Switching the frame changes what the column needs; this drops the cached size so that the
    // minimum below is measured for the new state.
    m_controls->invalidate();
    const QMargins margins = layout()->contentsMargins();
    // The larger of the designed and the needed height wins. At 15 twips a pixel, 1965 twips are
    // 131 pixels; if the column and margins need 150, the window becomes 150 high.
    setFixedHeight(std::max(ui::twipsToPixels(twips), m_controls->minimumSize().height() +
                                                          margins.top() + margins.bottom()));
    setMinimumWidth(ui::twipsToPixels(7000));
    fitFrame();
}

// Keeps an exception from leaving a click handler and entering Qt's event loop, which does not
// support that. The rest of the failed action is skipped.
void frmBarcode::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The student could not be handled.\r\nErr#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description,
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmBarcode::cmdOK_Click()
{
    if (txtBarcode->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("You must enter a barcode"), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return;
    }
    guarded([this] {
        const auto found = imodEnrolments::FindStudentByBarcode(txtBarcode->text());
        // An unknown code gives no message: the box is emptied for the next scan and the window
        // stays in the scanning state.
        if (!found) {
            txtBarcode->clear();
            return;
        }
        // Shows the barcode of the record that was found, not the text that was entered.
        lblBarcode->setText(found->barcode);
        m_studentId = found->studentId;
        lblName->setText(found->firstName + QLatin1Char(' ') + found->lastName);
        setHeight(StudentHeight);
        LockBarcode(true);
    });
}

// An enabled OK button means the window is scanning, since LockBarcode disables it while a student
// is shown. The first Esc therefore returns to scanning and a second one closes the window.
// m_studentId keeps its old value, but the buttons that use it are hidden.
void frmBarcode::cmdCancel_Click()
{
    setHeight(ScanHeight);
    if (cmdOK->isEnabled()) {
        unload();
        return;
    }
    LockBarcode(false);
}

// Locking leaves the code in the box. Unlocking empties it and gives it the focus, so the next
// student can be scanned without a click. OK's enabled state is also what cmdCancel_Click tests,
// so the two must change together.
void frmBarcode::LockBarcode(bool locked)
{
    cmdOK->setEnabled(!locked);
    txtBarcode->setReadOnly(locked);
    QPalette p = txtBarcode->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(locked ? 0x8000000FLL : 0x80000005LL));
    txtBarcode->setPalette(p);
    if (!locked) {
        txtBarcode->clear();
        imodVista::SafeSetFocus(txtBarcode);
    }
}

void frmBarcode::cmdAttendance_Click()
{
    guarded([this] {
        // Opened by name, so this code needs no header of that window; the strings must match its
        // registered name and its invokable method. LoadForm runs before showForm, so the window
        // appears already filled.
        ui::Form *mark = ui::CreateWindowByName(QStringLiteral("frmAttendanceMark"));
        if (!mark)
            return;
        ui::callByName(mark, QStringLiteral("LoadForm"), {m_studentId});
        mark->showForm();
    });
}

void frmBarcode::cmdPayment_Click()
{
    guarded([this] { imodMoney::ShowPaymentsForStudent(m_studentId); });
}

void frmBarcode::cmdEditStudent_Click()
{
    guarded([this] {
        // With this right the record opens at once. Without it the password window receives this
        // form, the operation's name and the student id as text, and the record is not opened from
        // here.
        if (Global::CurrentUserRights().Permissions(3) == 1) {
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {m_studentId, QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
                record->showForm();
            }
            return;
        }
        ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
        if (!password)
            return;
        password->showForm();
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<ui::Form *>(this)),
                        QStringLiteral("Class Edit Student"), QString::number(m_studentId)});
    });
}

void frmBarcode::cmdDDForm_Click()
{
    guarded([this] { Global::FillDetailsForm(m_studentId, false, false); });
}
