#include "centresettings.h"

#include "core/imodlanguage.h"
#include "platform/vb/datetime.h"

namespace Global {

GlobalSettings &CentreSettings()
{
    static GlobalSettings instance;
    return instance;
}

void LoadDateFormat()
{
    DateFormat = imodLanguage::Translate(QStringLiteral("DateFormat"));
    vb::SetShortDateFormat(DateFormat);
}

void LoadGlobalSettings()
{
    CentreSettings().LoadSettingsFromDb();
    LoadDateFormat();
}

} // namespace Global
