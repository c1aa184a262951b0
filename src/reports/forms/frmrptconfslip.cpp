/*
 * Builds, fills and prints the slip of a booking. The constructor lays out empty labels and hidden
 * picture boxes on a fixed-size page, onLoad puts in the letterhead, and FillPage writes the
 * booking's texts and loads the pictures. FillPage works in small steps run through slipStep, and
 * a later step may build on the text of an earlier one. The Print button hands the page to
 * printedpage, which hides the button while it prints.
 */
#include "frmrptconfslip.h"

#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "platform/os/folders.h"
#include "platform/ui/picture.h"
#include "platform/ui/twips.h"
#include "platform/vb/format.h"
#include "printedpage.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

using printedpage::label;

// In twips, 1440 to the inch, so the page is about 7.9 by 5.4 inches.
constexpr int SlipWidth = 11415, SlipHeight = 7800;
// The logo's room, left of the letterhead (which starts at 2040) and as high as it.
constexpr int LogoLeft = 120, LogoTop = 120, LogoWidth = 1800, LogoHeight = 1215;

// Runs the step at once and drops whatever it throws, so an unreadable setting or a bad picture
// costs its own line and no other. The lambdas may capture by reference because the call ends
// before FillPage does.
template <typename F> void slipStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// The lines stand 360 twips apart, from 1920 to 4080. The last one ends at 4080 + 375 = 4455, just
// above the footer picture at 4560, so a further line would run into the picture.
QLabel *slipLine(QWidget *parent, const char *name, int top, int width)
{
    return label(parent, name, QString(), 360, top, width, 375, 12);
}

// The box gets a place but no size here; showPicture or fitPicture sizes it once a picture is
// loaded.
QLabel *slipPicture(QWidget *parent, const char *name, int left, int top)
{
    auto *box = new QLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->move(ui::twipsToPixels(left), ui::twipsToPixels(top));
    box->setTextFormat(Qt::PlainText);
    box->hide(); // shown with its picture
    return box;
}

} // namespace

frmRptConfSlip::frmRptConfSlip()
{
    setObjectName(QStringLiteral("frmRptConfSlip"));
    setCaption(QStringLiteral("Confirmation Slip"));
    printedpage::makePage(this, SlipWidth, SlipHeight);

    Image1 = slipPicture(this, "Image1", 0, 0);
    picBottom = slipPicture(this, "picBottom", 240, 4560);
    Label1 = label(this, "Label1", QString(), 2040, 120, 8415, 495, 15.75, true);
    Label2 = label(this, "Label2", QString(), 2040, 720, 5535, 255, 8.25);
    Label3 = label(this, "Label3", QString(), 2160, 960, 5535, 255, 8.25, false, true);
    Label5 = label(this, "Label5", QStringLiteral("CONFIRMATION SLIP"), 3840, 1440, 3615, 375, 14.25,
                   true, true);
    printedpage::setUnderline(Label5);
    lblOfficeDate = label(this, "lblOfficeDate", QString(), 8520, 1440, 2775, 255, 9.75, false, true);
    lblBKID = label(this, "lblBKID", QString(), 8520, 1680, 2775, 255, 9.75, false, true);
    lblName = slipLine(this, "lblName", 1920, 11055);
    lblClass = slipLine(this, "lblClass", 2280, 10935);
    lblInstructor = slipLine(this, "lblInstructor", 2640, 10935);
    lblProgram = slipLine(this, "lblProgram", 3000, 11055);
    lblDates = slipLine(this, "lblDates", 3360, 11055);
    lblAmtOwing = slipLine(this, "lblAmtOwing", 3720, 11055);
    lblStatus = slipLine(this, "lblStatus", 4080, 11055);
    Command1 = printedpage::button(this, "Command1", QStringLiteral("Print"), 10440, 0, 855, 375);
    connect(Command1, &QPushButton::clicked, this, &frmRptConfSlip::Command1_Click);
}

void frmRptConfSlip::onLoad()
{
    core::PlaceOnMainWindow(this);
    printedpage::fillLetterhead(Label1, Label2, Label3);
}

void frmRptConfSlip::showPicture(QLabel *box, const char *file)
{
    const QString path = os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                           QString::fromLatin1(file));
    if (!QFile::exists(path))
        return;
    ui::LoadPicture(box, path);
    box->resize(box->pixmap().size());
    box->show();
    // A picture larger than the page widens or lengthens it, so it shows whole.
    const QRect r = box->geometry();
    // QRect::right() is left + width - 1, hence the + 1: a box at 16 that is 800 wide has a
    // right() of 815 and needs a page 816 wide. qMax lets the page grow but not shrink.
    setFixedSize(qMax(width(), r.right() + 1), qMax(height(), r.bottom() + 1));
}

void frmRptConfSlip::showLogo()
{
    const QString path = os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                           QStringLiteral("bwlogo.bmp"));
    if (!QFile::exists(path))
        return;
    ui::LoadPicture(Image1, path);
    // The room ends at 120 + 1215 = 1335 twips, above the heading at 1440. Unlike showPicture,
    // this fits the picture to the page and leaves the page's size alone.
    printedpage::fitPicture(Image1,
                            QRect(ui::twipsToPixels(LogoLeft), ui::twipsToPixels(LogoTop),
                                  ui::twipsToPixels(LogoWidth), ui::twipsToPixels(LogoHeight)));
    Image1->show();
}

void frmRptConfSlip::FillPage(const QString &AmountOwing, const QString &Class, const QString &Dates,
                              const QString &Instructor, const QString &Name,
                              const QString &Status, qint32 BKID, const QString &Program,
                              const QString &PoolArea)
{
    slipStep([&] { lblAmtOwing->setText(QStringLiteral("Amount Owing: ") + AmountOwing); });
    slipStep([&] {
        // Works on a copy, as Class is const, and takes out each "Other" but not the blanks beside
        // it: "Other Squad" becomes " Squad".
        lblClass->setText(QStringLiteral("Class: ") + QString(Class).remove(QStringLiteral("Other")));
    });
    slipStep([&] { lblDates->setText(QStringLiteral("Dates: ") + Dates); });
    slipStep([&] { lblBKID->setText(QStringLiteral("BKID: ") + QString::number(BKID)); });
    slipStep([&] { lblInstructor->setText(QStringLiteral("Instructor: ") + Instructor); });
    slipStep([&] { lblName->setText(QStringLiteral("Name: ") + Name); });
    slipStep([&] { lblProgram->setText(QStringLiteral("Program: ") + Program); });
    slipStep([&] {
        // The date is that of the filling, not of the printing.
        lblOfficeDate->setText(QStringLiteral("Printed: ") +
                               vb::Format(QDate::currentDate(), Global::DateFormat));
    });
    slipStep([&] { lblStatus->setText(QStringLiteral("Status: ") + Status); });
    slipStep([&] { showPicture(picBottom, "confslip.bmp"); });
    slipStep([&] { showLogo(); });
    slipStep([&] {
        // Must come after the step that sets lblClass, which would overwrite the brackets. With
        // class "Level 2", area "Deep" and two areas the line reads "Class: Level 2 [Deep]". A
        // second fill starts again from the bare class, so brackets do not pile up.
        if (!PoolArea.isEmpty() && Global::CountPoolAreas() > 1)
            lblClass->setText(lblClass->text() + QStringLiteral(" [") + PoolArea +
                              QLatin1Char(']'));
    });
    // A page grown for its pictures shows whole: the frame grows to it.
    fitFrame();
}

void frmRptConfSlip::Command1_Click()
{
    printedpage::printOrTell(this, {Command1});
}
