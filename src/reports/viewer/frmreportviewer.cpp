#include "frmreportviewer.h"

#include "core/centresettings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {
const QString HtmlFilter = QStringLiteral("HTML Files (*.htm)|*.htm");
}

frmReportViewer::frmReportViewer()
{
    setCaption(QStringLiteral("Report Viewer"));
    brw = new ui::HtmlView(this);
    brw->setObjectName(QStringLiteral("brw"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(brw);
    resize(800, 600);
}

void frmReportViewer::OpenMe()
{
    const QString path =
        ui::Dialogs::openFile(QStringLiteral("Select the Report to Open..."), HtmlFilter);
    if (path.isEmpty()) {
        unload();
        return;
    }
    SetLocalFile(path);
    brw->navigate(path);
}

void frmReportViewer::SetTempFile(const QString &FilePath)
{
    m_tempFile = FilePath;
    SetLocalFile(FilePath);
}

void frmReportViewer::SetLocalFile(const QString &LocalPath)
{
    m_localFile = LocalPath;
}

void frmReportViewer::onUnload(ui::CloseReason, bool &)
{
    if (m_tempFile.isEmpty())
        return;
    QFile file(m_tempFile);
    file.setPermissions(file.permissions() | QFile::WriteOwner);
    if (QFileInfo::exists(m_tempFile) && !file.remove())
        ui::Dialogs::msgBox(QStringLiteral("An error occurred while clearing the temporary file."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    m_tempFile.clear();
}

namespace Global {

namespace {
QRandomGenerator &tempNames()
{
    static QRandomGenerator random(QRandomGenerator::global()->generate());
    return random;
}
} // namespace

void SeedTempReportFileNames(quint32 seed)
{
    tempNames().seed(seed);
}

QString TempReportFile()
{
    const QString folder = Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/temp");
    QRandomGenerator &random = tempNames();
    for (;;) {
        QString name = folder;
        for (int i = 0; i < 4; ++i) {
            name += QChar(u'a' + random.bounded(26));
            name += QChar(u'0' + random.bounded(10));
        }
        name += QStringLiteral(".htm");
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace Global

namespace mReports {

QString GetTempReportFileName(bool withExtension)
{
    QString name = Global::TempReportFile();
    if (!withExtension)
        name.chop(4);
    return name;
}

void ShowReportFile(const QString &path)
{
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    viewer->brw->navigate(path);
    viewer->SetTempFile(path);
    viewer->showForm();
}

} // namespace mReports
