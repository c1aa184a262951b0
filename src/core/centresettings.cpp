#include "centresettings.h"

#include "core/imodlanguage.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"

#include <QLocale>

namespace Global {

GlobalSettings &CentreSettings()
{
    static GlobalSettings instance;
    return instance;
}

void LoadDateFormat()
{
    // The decimal symbol first: it stands when the language file cannot be read.
    const bool comma = QLocale().decimalPoint() == QLatin1String(",");
    vb::SetDecimalSeparator(comma ? QLatin1Char(',') : QLatin1Char('.'));
    DateFormat = imodLanguage::Translate(QStringLiteral("DateFormat"));
    vb::SetShortDateFormat(DateFormat);
}

void LoadGlobalSettings()
{
    CentreSettings().LoadSettingsFromDb();
    LoadDateFormat();
}

} // namespace Global
