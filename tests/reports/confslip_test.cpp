#include "core/centresettings.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "reports/frmrptconfslip.h"
#include "support/screenshot.h"
#include "support/tempdir.h"
#include "support/textfit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <gtest/gtest.h>

TEST(ConfirmationSlip, ItsBannersAndLinesShowWholeInTheMainWindow)
{
    ovix::test::TempDir dir;
    // The banners as the program installs them: wider than the slip's design width.
    QImage banner(600, 120, QImage::Format_RGB32);
    banner.fill(Qt::darkBlue);
    ASSERT_TRUE(banner.save(dir.file("confslip.bmp"), "BMP"));
    ASSERT_TRUE(banner.copy(0, 0, 300, 120).save(dir.file("bwlogo.bmp"), "BMP"));
    Global::CentreSettings().setDataFilesDirectory(dir.path());
    // A main window on a small screen: its MDI area is lower than the slip.
    QMdiArea area;
    area.resize(1000, 560);
    area.show();
    ui::MdiHost::setArea(&area);

    auto *slip = ui::Forms::shared<frmRptConfSlip>();
    slip->showForm();
    // Placed low in the area, the frame was given the room left below it.
    slip->frame()->setGeometry(0, 300, 440, 260);
    slip->FillPage(QStringLiteral("$1,234.50"), QStringLiteral("Wednesday 4:30 PM Level 1"),
                   QStringLiteral("12/11/2026 to 28/01/2027"), QStringLiteral("Jess Hughes"),
                   QStringLiteral("Amelia Roberts"), QStringLiteral("Confirmed"), 123,
                   QStringLiteral("Term 4 2026"), QString());
    QApplication::processEvents();
    ASSERT_NE(slip->frame(), slip) << "an MDI child";
    EXPECT_EQ(ovix::test::ChildrenOutsideFrame(slip, slip->frame()).join(", ").toStdString(), "");
    ovix::test::saveScreenshot(slip->frame(), QStringLiteral("confirmation-slip"));

    slip->unload();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::MdiHost::setArea(nullptr);
    Global::CentreSettings().setDataFilesDirectory({});
}
