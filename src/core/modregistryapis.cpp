/*
 * Keeps values under registry-style key paths in the per-user store of os::Settings. SaveRegValue
 * and GetRegValue join their names into a path and pass it to SetRegString and QueryRegValue,
 * which split it again into the company, application and section that the store takes. The root
 * arguments are ignored throughout.
 */
#include "modregistryapis.h"

#include "platform/os/settings.h"

#include <QStringList>

namespace modRegistryAPIs {

namespace {

struct KeyPath
{
    QString company, application, section;
};

// "Software\company\application\section": what follows the application is the section.
KeyPath split(const QString &keyPath)
{
    // "Software\A\B\C\D" gives company A, application B and section "C\D". Without the leading
    // "Software" the first part is already the company, and parts that are absent stay empty.
    QStringList parts = keyPath.split(QLatin1Char('\\'));
    if (!parts.isEmpty() &&
        parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    KeyPath key;
    if (!parts.isEmpty())
        key.company = parts.takeFirst();
    if (!parts.isEmpty())
        key.application = parts.takeFirst();
    key.section = parts.join(QLatin1Char('\\'));
    return key;
}

QString path(const QString &company, const QString &application, const QString &section)
{
    // The company and application must not contain a backslash, or split would divide the path at
    // other places than it was joined.
    return QStringLiteral("Software\\") + company + QLatin1Char('\\') + application +
           QLatin1Char('\\') + section;
}

} // namespace

void SaveRegValue(const QString &root, const QString &company, const QString &application,
                  const QString &section, const QString &valueName, const QVariant &value)
{
    Q_UNUSED(root);
    SetRegString(HKEY_CURRENT_USER, path(company, application, section), valueName,
                 value.toString());
}

QVariant GetRegValue(const QString &root, const QString &company, const QString &application,
                     const QString &section, const QString &valueName, const QVariant &defaultValue)
{
    Q_UNUSED(root);
    return QueryRegValue(HKEY_CURRENT_USER, path(company, application, section), valueName,
                         defaultValue);
}

long SetRegString(long rootKey, const QString &keyPath, const QString &valueName,
                  const QString &text)
{
    Q_UNUSED(rootKey);
    const KeyPath key = split(keyPath);
    constexpr long accessDenied = 5;
    return os::Settings::save(key.company, key.application, key.section, valueName, text)
               ? 0
               : accessDenied;
}

QVariant QueryRegValue(long rootKey, const QString &keyPath, const QString &valueName,
                       const QVariant &defaultValue)
{
    Q_UNUSED(rootKey);
    const KeyPath key = split(keyPath);
    const QVariant value =
        os::Settings::get(key.company, key.application, key.section, valueName, defaultValue);
    // Only text is cut at a NUL, and that includes a text default; a value of another type is
    // returned unchanged.
    if (value.typeId() == QMetaType::QString)
        return TrimAtNull(value.toString());
    return value;
}

QString TrimAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    // A NUL at the very start gives an empty text.
    return nul < 0 ? text : text.left(nul);
}

} // namespace modRegistryAPIs
