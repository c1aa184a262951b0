/*
 * Builds a booking's confirmation slip as a column of labels, fills it and prints it. The
 * constructor creates the empty labels, onLoad puts the centre's settings in the heading lines,
 * and FillPage writes the booking's lines and loads the two pictures. Both fillers run their label
 * writes through slipStep, so one failure costs one line and not the whole slip. Printing takes
 * the window as it stands, so the slip has to be filled before Command1_Click runs.
 */
#include "frmrptconfslip.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/timetablelookups.h"
#include "platform/os/folders.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/picture.h"
#include "platform/ui/printers.h"
#include "platform/ui/twips.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text is forced because names and settings end up in these labels, and QLabel would
// otherwise render text that looks like HTML. The picture boxes are made here too.
QLabel *slipLine(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Swallows whatever f throws. A label whose step fails keeps the text it had, which in a shared
// window can be that of an earlier booking.
template <typename F>
void slipStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

frmRptConfSlip::frmRptConfSlip()
{
    setObjectName(QStringLiteral("frmRptConfSlip"));
    setCaption(QStringLiteral("Confirmation Slip"));
    imgLogo = slipLine("imgLogo", this);
    lblCentre = slipLine("lblCentre", this);
    QFont big = lblCentre->font();
    big.setBold(true);
    // The size is relative to the default font: a 10 pt default gives a 13 pt centre name.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblCentre->setFont(big);
    lblAddress = slipLine("lblAddress", this);
    lblContact = slipLine("lblContact", this);
    lblAmountOwing = slipLine("lblAmountOwing", this);
    lblClass = slipLine("lblClass", this);
    lblDates = slipLine("lblDates", this);
    lblBKID = slipLine("lblBKID", this);
    lblInstructor = slipLine("lblInstructor", this);
    lblName = slipLine("lblName", this);
    lblProgram = slipLine("lblProgram", this);
    lblPrinted = slipLine("lblPrinted", this);
    lblStatus = slipLine("lblStatus", this);
    imgFooter = slipLine("imgFooter", this);
    Command1 = ui::namedButton(QStringLiteral("Print"), QStringLiteral("Command1"), this);

    auto *v = new QVBoxLayout(this);
    // The order of this list is the order down the page, whatever the order of creation above.
    for (QWidget *w : std::initializer_list<QWidget *>{
             imgLogo, lblCentre, lblAddress, lblContact, lblName, lblBKID, lblClass, lblDates,
             lblInstructor, lblProgram, lblStatus, lblAmountOwing, lblPrinted, imgFooter})
        v->addWidget(w);
    v->addStretch(1);
    v->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, &frmRptConfSlip::Command1_Click);
    resize(ui::twipsToPixels(6600), ui::twipsToPixels(6000));
}

void frmRptConfSlip::onLoad()
{
    const GlobalSettings &s = Global::CentreSettings();
    // Null becomes an empty string, so the callers below test only for isEmpty. An exception from
    // Settings passes through to the slipStep around the call.
    auto setting = [&s](int id) {
        const QVariant v = s.Settings(id);
        return v.isNull() ? QString() : v.toString();
    };
    slipStep([&] { lblCentre->setText(setting(CentreSettingIds::CentreName)); });
    slipStep([&] {
        QStringList parts;
        // Empty settings are left out before joining, so no stray comma appears: "1 High St", an
        // empty city, "NSW" and "2000" give "1 High St, NSW, 2000". The int casts give the braced
        // list one element type.
        for (int id : {int(CentreSettingIds::Address), int(CentreSettingIds::City),
                       int(CentreSettingIds::State), int(CentreSettingIds::Postcode)})
            if (!setting(id).isEmpty())
                parts << setting(id);
        QString line = parts.join(QStringLiteral(", "));
        if (!setting(CentreSettingIds::ABN).isEmpty())
            line += QStringLiteral("  ABN: ") + setting(CentreSettingIds::ABN);
        lblAddress->setText(line);
    });
    slipStep([&] {
        lblContact->setText(setting(CentreSettingIds::Phone) + QStringLiteral("  ") +
                            setting(CentreSettingIds::Website));
    });
}

void frmRptConfSlip::FillPage(const QString &AmountOwing, const QString &Class, const QString &Dates,
                              const QString &Instructor, const QString &Name,
                              const QString &Status, qint32 BKID, const QString &Program,
                              const QString &PoolArea)
{
    slipStep([&] { lblAmountOwing->setText(QStringLiteral("Amount Owing: ") + AmountOwing); });
    slipStep([&] {
        // A copy is edited because Class is const; remove drops each "Other" in it, matching case.
        QString line = QStringLiteral("Class: ") + QString(Class).remove(QStringLiteral("Other"));
        // The areas are counted only when a location was given. With "Squad", "Deep" and two areas
        // the line reads "Class: Squad [Deep]"; with one area the brackets are dropped.
        if (!PoolArea.isEmpty() && Global::CountPoolAreas() >= 2)
            line += QStringLiteral(" [") + PoolArea + QLatin1Char(']');
        lblClass->setText(line);
    });
    slipStep([&] { lblDates->setText(QStringLiteral("Dates: ") + Dates); });
    slipStep([&] { lblBKID->setText(QStringLiteral("BKID: ") + QString::number(BKID)); });
    slipStep([&] { lblInstructor->setText(QStringLiteral("Instructor: ") + Instructor); });
    slipStep([&] { lblName->setText(QStringLiteral("Name: ") + Name); });
    slipStep([&] { lblProgram->setText(QStringLiteral("Program: ") + Program); });
    slipStep([&] {
        lblPrinted->setText(QStringLiteral("Printed: ") +
                            vb::Format(QDate::currentDate(), Global::DateFormat));
    });
    slipStep([&] { lblStatus->setText(QStringLiteral("Status: ") + Status); });
    const QString folder = Global::CentreSettings().DataFilesDirectory();
    for (auto [box, file] : {std::pair{imgFooter, "confslip.bmp"}, {imgLogo, "bwlogo.bmp"}})
        slipStep([&] {
            const QString path = os::Folders::file(folder, QString::fromLatin1(file));
            // When the file does not exist the box is left as it was, with no error raised.
            if (QFile::exists(path))
                ui::LoadPicture(box, path);
        });
    // The banners and lines are shown whole: the frame grows to them.
    fitFrame();
}

void frmRptConfSlip::Command1_Click()
{
    // The widget is printed as drawn, so the button must be hidden first, and both ways out of
    // this method have to show it again.
    Command1->hide();
    try {
        // The default printer's name is looked up inside the try, so a failure there is reported
        // like a failed print.
        ui::Printers::printWidget(this, ui::Printers::defaultName());
    } catch (...) {
        // The error is read first, while its exception is still being handled; the button then
        // returns before the box opens.
        const core::ErrorInfo error = core::currentError();
        Command1->show();
        ui::Dialogs::msgBox(error.description + QStringLiteral(" (Err#") +
                                QString::number(error.number) + QLatin1Char(')'),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    Command1->show();
}
