#include "emailrules.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"

namespace reports::email {

namespace {

QString withoutFinalSemicolon(QString list)
{
    if (list.endsWith(QLatin1Char(';')))
        list.chop(1);
    return list;
}

QString text(jet::Recordset &rs, const char *column)
{
    return rs.value(QString::fromLatin1(column)).toString();
}

} // namespace

void SetRecipients(mail::MailItems &items, const Addressing &a)
{
    if (a.hideRecipients) {
        items.blindCopies = a.to.isEmpty() ? a.cc : a.to + QStringLiteral("; ") + a.cc;
        items.recipients = a.fromAddress;
        items.recipientNames = mail::nameEntry(a.fromName);
    } else if (!a.to.isEmpty()) {
        items.recipients = a.to;
        items.recipientNames = a.toName;
        items.copies = a.cc;
        items.copyNames = a.ccName;
    } else {
        items.recipients = a.cc;
        items.recipientNames = a.ccName;
    }
    items.recipients = withoutFinalSemicolon(items.recipients);
    items.copies = withoutFinalSemicolon(items.copies);
    items.blindCopies = withoutFinalSemicolon(items.blindCopies);
}

QString FormatMessageBody(const QString &text, bool html)
{
    if (!html)
        return text;
    QString out = text;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("<br />"));
}

QString AddAttachments(const QString &current, const QStringList &paths)
{
    QString out = current;
    for (const QString &path : paths)
        out += (out.isEmpty() ? QString() : QStringLiteral(";")) + path;
    return out;
}

Port PortOf(const QString &setting)
{
    const QString t = setting.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qlonglong port = t.toLongLong(&ok);
    if (!ok)
        return {0, Port::NotWholeNumber};
    if (port < 1 || port > 65535)
        return {0, Port::OutOfRange};
    return {int(port)};
}

QString ChoosablePeopleSql(PeopleFilter filter)
{
    QString filterText;
    if (filter == PeopleFilter::Students)
        filterText = QStringLiteral(" AND Student = 'Y'");
    else if (filter == PeopleFilter::Employees)
        filterText = QStringLiteral(" AND Employee = 'Y'");
    return QStringLiteral("SELECT Students.StudentID, [First Name], [Last Name] FROM Students ") +
           QStringLiteral("WHERE Students.Special = 'N' ") +
           QStringLiteral("AND NOT [Email Address] = '' ") + filterText;
}

QList<Person> ChoosablePeople(PeopleFilter filter)
{
    QList<Person> people;
    auto rs = irecObjectCode::OpenRecordset(ChoosablePeopleSql(filter), false);
    while (!rs->eof()) {
        people.append({rs->value(0).toInt(),
                       text(*rs, "Last Name") + QStringLiteral(", ") + text(*rs, "First Name")});
        rs->moveNext();
    }
    return people;
}

bool IsChosen(const QString &ids, qint32 id)
{
    const QString all = QLatin1Char('(') + ids + QLatin1Char(')');
    if (all == QStringLiteral("()"))
        return false;
    const QString n = QString::number(id);
    for (const QString &form : {QLatin1Char(',') + n + QLatin1Char(','),
                                QLatin1Char('(') + n + QLatin1Char(','),
                                QLatin1Char(',') + n + QLatin1Char(')'),
                                QLatin1Char('(') + n + QLatin1Char(')')}) {
        if (all.contains(form))
            return true;
    }
    return false;
}

Chosen ChosenRecipients(const QList<qint32> &ids)
{
    Chosen out;
    if (ids.isEmpty())
        return out;
    QStringList numbers;
    for (qint32 id : ids)
        numbers << Global::SqlNumber(id);
    out.ids = numbers.join(QLatin1Char(','));
    struct Row
    {
        QString first, last, address;
    };
    QHash<qint32, Row> rows;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT StudentID, [First Name], [Last Name], [Email Address] FROM "
                       "Students WHERE StudentID IN (") +
            out.ids + QLatin1Char(')'),
        false);
    while (!rs->eof()) {
        const qint32 id = rs->value(0).toInt();
        if (!rows.contains(id))
            rows.insert(id, {text(*rs, "First Name"), text(*rs, "Last Name"),
                             text(*rs, "Email Address")});
        rs->moveNext();
    }
    QStringList addresses, names, friendly;
    for (qint32 id : ids) {
        const auto found = rows.constFind(id);
        if (found == rows.constEnd())
            continue;
        const QString name = found->first + QLatin1Char(' ') + found->last;
        addresses << found->address;
        names << mail::nameEntry(name);
        friendly << name + QStringLiteral(" (") + found->address + QLatin1Char(')');
    }
    out.addresses = addresses.join(QStringLiteral("; "));
    out.names = names.join(QStringLiteral("; "));
    out.friendly = friendly.join(QStringLiteral("; "));
    return out;
}

} // namespace reports::email
