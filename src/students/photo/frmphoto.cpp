/*
 * Builds a window that stores a chosen JPEG as a person's photograph. Writing a StudentID into the
 * hidden txtID box fires txtID_Change, which looks up the name to show. cmdChange_Click picks and
 * previews a file and enables Save, then cmdCapture_Click reads both boxes again, hands them to
 * ImportPersonPhoto, refreshes the person's open record windows and closes this one. The steps
 * pass the path and the ID to each other only through txtFrom and txtID, so the ID has to be there
 * before Save is pressed.
 */
#include "frmphoto.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/picture.h"
#include "students/imodstudents.h"
#include "students/photos.h"
#include "platform/vb/error.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both error handlers below single out this number, which ImportPersonPhoto raises for an
// unreadable JPEG, and give it a plain message; other errors are shown with number and
// description.
constexpr int InvalidPicture = 481;
const QSize previewSize(240, 240);

void oops(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

// The text of a window's txtField box of that index ("" when it has none).
QString fieldText(QObject *window, int index)
{
    // The boxes of a control array share one object name, so the name finds the whole set and the
    // index picks the box.
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("txtField"))) {
        if (ui::controlIndex(w) != index)
            continue;
        // The box may be single-line or multi-line, and the two Qt classes read their text through
        // different calls, so each type is tried in turn.
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return plain->toPlainText();
    }
    return {};
}

} // namespace

frmPhoto::frmPhoto()
{
    setObjectName(QStringLiteral("frmPhoto"));
    setCaption(QStringLiteral("Import Student/Employee Photo"));

    Label2 = ui::headingLabel(QStringLiteral("Import Photo"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtFrom = new QLineEdit(this);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    cmdChange = ui::namedButton(QStringLiteral("Change"), QStringLiteral("cmdChange"), this);
    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setTextFormat(Qt::PlainText); // the person's name, never markup
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(previewSize);
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setAlignment(Qt::AlignCenter);
    cmdCapture = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdCapture"), this);
    // Stays disabled until cmdChange_Click has loaded a picture; typing a path into txtFrom does
    // not enable it.
    cmdCapture->setEnabled(false);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    txtID = new QLineEdit(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->hide();

    auto *grid = new QGridLayout;
    auto *from = new QLabel(QStringLiteral("From:"), this);
    from->setBuddy(txtFrom);
    grid->addWidget(from, 0, 0);
    grid->addWidget(txtFrom, 0, 1);
    grid->addWidget(cmdChange, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Student:"), this), 1, 0);
    grid->addWidget(lblCurrent, 1, 1, 1, 2);
    grid->addWidget(Picture1, 2, 1, 1, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCapture);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Label2);
    all->addLayout(grid);
    all->addLayout(buttons);
    resize(480, 400);

    // textChanged also fires when code calls setText, which is how an ID set by the caller reaches
    // the name label although the box is hidden.
    connect(txtID, &QLineEdit::textChanged, this, &frmPhoto::txtID_Change);
    connect(cmdChange, &QPushButton::clicked, this, &frmPhoto::cmdChange_Click);
    connect(cmdCapture, &QPushButton::clicked, this, [this] { cmdCapture_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &frmPhoto::cmdClose_Click);
}

void frmPhoto::onLoad()
{
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
}

void frmPhoto::txtID_Change()
{
    try {
        // toInt gives 0 for text that is not a number, so an emptied box looks up the name for 0.
        lblCurrent->setText(imodStudents::GetStudentName(txtID->text().trimmed().toInt()));
    } catch (...) {
    }
}

void frmPhoto::cmdChange_Click()
{
    try {
        QString path = ui::Dialogs::openFile(QStringLiteral("Locate Photo File"),
                                             QStringLiteral("JPEG Files (*.jpg)|*.jpg;*.jpeg"));
        if (path.isEmpty())
            return;
        // A name typed without an extension gets one: "anna" becomes "anna.jpg" unless a file
        // called just "anna" exists, which is then used as it is.
        if (QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path))
            path += QStringLiteral(".jpg");
        txtFrom->setText(path);
        ui::LoadPicture(Picture1, path);
        const QPixmap picture = Picture1->pixmap();
        // Pictures are only ever shrunk, keeping their proportions: 480 by 320 becomes 240 by 160,
        // while 100 by 80 is left alone. This affects the preview only, as Save works from the
        // file.
        if (picture.width() > previewSize.width() || picture.height() > previewSize.height())
            Picture1->setPixmap(
                picture.scaled(previewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Reached only when LoadPicture did not throw.
        cmdCapture->setEnabled(true);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (e.number == InvalidPicture)
            oops(QStringLiteral("This file is not a valid picture file. Please try again."));
        else
            oops(QStringLiteral("The following error occurred when loading the picture - ") +
                 e.description + QStringLiteral(" (Err #") + QString::number(e.number) +
                 QLatin1Char(')'));
    }
}

bool frmPhoto::cmdCapture_Click()
{
    const QString source = txtFrom->text();
    if (source.isEmpty())
        return false;
    // The path can be edited after the preview, so it is checked again here; isFile also turns
    // away a folder.
    if (!QFileInfo(source).isFile()) {
        oops(QStringLiteral("The file you specified could not be found"));
        return false;
    }
    const QString studentId = txtID->text().trimmed();
    // The first failure stops the import; the person's old photograph stays.
    try {
        bool isNumber = false;
        // Without the flag, text such as "12a" would convert to 0 and the photograph would be
        // stored under that ID.
        const qint32 id = studentId.toInt(&isNumber);
        if (!isNumber)
            throw vb::Error(vb::err::TypeMismatch);
        imodStudents::ImportPersonPhoto(source, id);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (e.number == InvalidPicture)
            oops(QStringLiteral("The file you specified is not a JPEG picture that can be read. "
                                "Please choose a JPEG file."));
        else
            oops(QStringLiteral("An error occurred when saving the image to disk. (Err#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QStringLiteral("). The image may not have saved correctly. "));
        return false;
    }
    // The ID has passed the number check above, so this conversion cannot fail and gives the path
    // just written.
    showInRecordWindows(studentId, imodStudents::PersonPhotoFile(studentId.toInt()));
    unload();
    return true;
}

void frmPhoto::showInRecordWindows(const QString &studentId, const QString &photo)
{
    for (ui::Form *window : ui::Forms::all()) {
        // Student and family windows keep the ID in box 0, the employee window in box 21. The
        // comparison is between texts, so the box must hold exactly the same digits.
        const QString name = window->name();
        const bool person =
            ((name == QLatin1String("frmStudentDetails") || name == QLatin1String("frmFamDetails")) &&
             fieldText(window, 0) == studentId) ||
            (name == QLatin1String("frmEmpDetails") && fieldText(window, 21) == studentId);
        if (!person)
            continue;
        // Caught per window, so one that fails to show the picture does not keep the others from
        // being refreshed.
        try {
            window->showForm();
            ui::LoadPicture(window->findChild<QLabel *>(QStringLiteral("picStudent")), photo);
        } catch (...) {
        }
    }
}

void frmPhoto::cmdClose_Click()
{
    unload();
}
