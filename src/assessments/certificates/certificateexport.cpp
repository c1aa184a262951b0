#include "certificateexport.h"

#include "assessments/certificates.h"
#include "assessments/fieldvalues.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/error.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QFile>
#include <QHash>

namespace imodAssessments {

namespace {

QString shortAppName()
{
    try {
        return Global::CentreSettings().ShortAppName();
    } catch (...) {
        return QString();
    }
}

// Runs one step of the export. A failure asks whether to go on: true to go on
// with the next step (also after Yes), false to end the export.
template <typename F> bool trappedStep(F &&step)
{
    try {
        step();
        return true;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        return ui::Dialogs::msgBox(
                   QStringLiteral("An error occurred when creating the Certificate data.\r\nErr#") +
                       QString::number(e.number) + QStringLiteral(" - ") + e.description +
                       QStringLiteral(".\r\n\r\n") + shortAppName() +
                       QStringLiteral(" can attempt to continue if you wish. Would you like to "
                                      "continue?"),
                   ui::vbYesNo + ui::vbExclamation, QStringLiteral("Unknown error")) == ui::vbYes;
    }
}

} // namespace

void ExportCertificateData(qint32 programId, qint32 streamId, qint32 instructorId,
                           const QString &dayText, const QString &templatePath, qint32 certId,
                           const std::function<bool()> &stopped)
{
    using detail::number;
    using detail::text;

    ui::Hourglass::show();
    // Every way out puts the pointer back.
    struct PointerBack
    {
        ~PointerBack() { ui::Hourglass::reset(); }
    } pointerBack;

    QFile file;
    QString path;
    // A stopped export leaves no part of its data file.
    bool halted = false;
    struct RemoveWhenHalted
    {
        const bool &halted;
        QFile &file;
        ~RemoveWhenHalted()
        {
            if (halted && !file.fileName().isEmpty()) {
                file.close();
                file.remove();
            }
        }
    } removeWhenHalted{halted, file};
    // A step goes on after its box only while the window that started the export is open.
    auto exportStep = [&halted, &stopped](auto &&step) {
        if (!trappedStep(step))
            return false;
        halted = stopped && stopped();
        return !halted;
    };

    int columns = 0;
    if (!exportStep([&] { columns = GetStreamMaxCompetencies(streamId); }))
        return;
    // Every later step writes to the data file: without it the export ends, whatever the answer.
    if (!exportStep([&] { path = GetLettersCsvPath(file); }) || !file.isOpen())
        return;
    if (!exportStep([&] { WriteCsvLine(file, CertificateHeader(columns)); }))
        return;
    std::unique_ptr<jet::Recordset> rs;
    if (!exportStep([&] {
            rs = irecObjectCode::OpenRecordset(
                CertificateSelectionSql(programId, instructorId, dayText, certId));
        }))
        return;

    int lines = 0;
    // A class's instructors are read once for the file.
    QHash<qint32, QString> classInstructors;
    while (rs && !rs->eof()) {
        const qint32 assessmentId = number(rs->value(0));
        // The assessment as the file holds it when its line is written, not as the export
        // chose it: one deleted since on another workstation, or whose level or result the
        // certificate no longer takes, gets no line; one changed gets its line as it is now.
        std::unique_ptr<jet::Recordset> now;
        if (!exportStep([&] {
                now = irecObjectCode::OpenRecordset(CertificateSelectionSql(
                    programId, instructorId, dayText, certId, assessmentId));
            }))
            return;
        if (now && now->eof()) {
            rs->moveNext();
            continue;
        }
        jet::Recordset &line = now ? *now : *rs;
        const qint32 levelId = number(line.value(5));
        const int passLevel = number(line.value(6));
        QString name, passBlock, nextABlock, comment, instructors;
        if (!exportStep([&] { name = imodStudents::GetStudentName(number(line.value(1))); }) ||
            !exportStep([&] {
                passBlock =
                    CertificateBlockCells(assessmentId, levelId, 0, passLevel, streamId, columns);
            }) ||
            !exportStep([&] {
                nextABlock =
                    CertificateBlockCells(assessmentId, levelId, 1, passLevel, streamId, columns);
            }) ||
            !exportStep([&] { comment = text(line.value(2)); }) || !exportStep([&] {
                const qint32 classId = number(line.value(7));
                if (!classInstructors.contains(classId))
                    classInstructors.insert(
                        classId, imodClasses::GetClassInstructorNames(classId, false));
                instructors = classInstructors.value(classId);
            }))
            return;
        ++lines;
        if (!exportStep([&] {
                WriteCsvLine(file, CertificateDataLine(name, certId, passBlock, nextABlock,
                                                       comment, instructors));
            }))
            return;
        rs->moveNext();
    }
    rs.reset();
    // What the buffer still holds fails only as it goes to the file (a full disk, say): a
    // data file cut short is told before anything is merged from it.
    if (!exportStep([&] {
            if (!file.flush())
                throw vb::FileNotWritten(file);
        }))
        return;
    file.close();

    halted = stopped && stopped();
    if (halted)
        return;
    if (lines > 0) {
        trappedStep([&] { ui::CallProcedure(MergeProcedureName, {templatePath, path}); });
    } else {
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("There was nothing to export."), ui::vbInformation,
                            QStringLiteral("No Data"));
    }
}

qint32 GetStreamIdForDescription(const QString &description)
{
    try {
        return FindStreamIdForDescription(description);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when obtaining the ID of the certificate "
                           "stream.\r\nErr#") +
                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                QStringLiteral(".\r\nThe certificates may not be export correctly."),
            ui::vbExclamation, QStringLiteral("Oops!"));
        return 0;
    }
}

} // namespace imodAssessments
