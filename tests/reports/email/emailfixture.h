/*
 * Sets up what the e-mail tests share: a data file with settings and people, the registered e-mail
 * windows and a script that answers dialogs. The settings are written to the database first and
 * then loaded into the shared settings object, which tests change afterwards through setSetting. A
 * test that sends starts its own SMTP server and calls useServer before pressing Send. TearDown
 * undoes the program-wide state, since windows, registrations and certificates would outlast a
 * test.
 */
#pragma once

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/mail/smtpsender.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "reports/email/register.h"
#include "support/smtpserver.h"

#include <QCoreApplication>
#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must stay in QString's own namespace,
// the global one.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A data file with the centre's settings (the centre "Swim School", office@swim.test,
// the server 127.0.0.1) and the people the chooser offers, the e-mail windows
// registered and a dialog script.
class EmailTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        createCentreInfo();
        auto &db = Global::DbConnection();
        db.execute(QStringLiteral(
            "UPDATE CentreInfo SET CentreName = 'Swim School', Email = 'office@swim.test', "
            "EmailServer = '127.0.0.1', EmailUsername = '', EmailPassword = '', "
            "EmailOutgoingPort = '25'"));
        db.execute(QStringLiteral(
            "CREATE TABLE Students (StudentID INT, [First Name] NVARCHAR(50), "
            "[Last Name] NVARCHAR(50), [Email Address] NVARCHAR(255), Special NVARCHAR(1), "
            "Student NVARCHAR(1), Employee NVARCHAR(1))"));
        // A null address is stored as Null (21) and "" as an empty text (22), two different ways
        // of having no address.
        const struct
        {
            int id;
            const char *first, *last, *address, *special, *student, *employee;
        } people[] = {
            {1, "Ann", "Able", "ann@home.test", "N", "Y", "N"},
            {2, "bob", "baker", "bob@home.test", "N", "Y", "N"},
            {5, "Cy", "Cole", "cy@staff.test", "N", "N", "Y"},
            {12, "Di", "Dunn", "di@home.test", "N", "Y", "N"},
            {20, "Ed", "Eve", "ed@home.test", "Y", "Y", "N"},
            {21, "Fay", "Fox", nullptr, "N", "Y", "N"},
            {22, "Gus", "Gray", "", "N", "Y", "N"},
            {120, "Hal", "Hill", "hal@home.test", "N", "Y", "N"},
        };
        // The address brings its own quotes, so that Null can go in unquoted.
        for (const auto &p : people)
            db.execute(QStringLiteral("INSERT INTO Students VALUES (%1, '%2', '%3', %4, '%5', "
                                      "'%6', '%7')")
                           .arg(p.id)
                           .arg(QLatin1String(p.first), QLatin1String(p.last),
                                p.address ? QStringLiteral("'%1'").arg(QLatin1String(p.address))
                                          : QStringLiteral("Null"),
                                QLatin1String(p.special), QLatin1String(p.student),
                                QLatin1String(p.employee)));
        // Must follow the UPDATE above, or the settings loaded would lack its values.
        Global::CentreSettings().LoadSettingsFromDb();
        reports::RegisterEmailWindows();
        script = std::make_unique<ui::DialogScript>();
    }
    void TearDown() override
    {
        // Windows are unloaded and their deferred deletes run while the script still exists, so a
        // box shown on closing can still meet it.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        script.reset();
        ui::RegisterWindow(QStringLiteral("frmEmail"), {});
        ui::RegisterWindow(QStringLiteral("frmEmail:shared"), {});
        mail::SmtpSender::setTrustedCertificates({});
        DataFileTest::TearDown();
    }
    static void setSetting(int id, const QString &value)
    {
        Global::CentreSettings().setSettings(id, value);
    }
    // Points the settings at the server.
    static void useServer(const ovix::test::SmtpServer &server)
    {
        // Only the port changes, as SetUp has already set the host to 127.0.0.1.
        setSetting(CentreSettingIds::EmailOutgoingPort, QString::number(server.port()));
    }
    // Deletes posted by deleteLater() wait for an event loop, so a test calls this before checking
    // that a closed window is gone.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<ui::DialogScript> script;
};
