#include "utilitydocument.h"

#include "platform/os/datafileguard.h"
#include "platform/ui/forms.h"
#include "platform/vb/error.h"
#include "reports/viewer/frmreportviewer.h"

#include <QFile>

namespace students {

void ShowUtilityDocument(const QStringList &lines)
{
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    const QString path = Global::TempReportFile();
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vb::Error(75);
    if (file.write(bytes) != bytes.size()) {
        file.remove();
        throw vb::Error(75);
    }
    file.close();
    mReports::ShowReportFile(path);
}

} // namespace students
