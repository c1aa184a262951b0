/*
 * Turns the choices of the e-mail window and its chooser into message data, and the stored people
 * into lists to choose from. Addressing starts from whole Recipient records: ChosenRecipients
 * looks them up by ID, PeopleMailboxes splits their address fields, and SetRecipients places the
 * result in the message. An IDs text is parsed by ChosenIds, which IsChosen uses too. Nothing is
 * kept between calls; the database is read through recordsets.
 */
#include "emailrules.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"

namespace reports::email {

namespace {

QString text(jet::Recordset &rs, const char *column)
{
    return rs.value(QString::fromLatin1(column)).toString();
}

} // namespace

void SetRecipients(mail::MailItems &items, const Addressing &a)
{
    const QList<mail::Mailbox> chosen = PeopleMailboxes(a.to);
    const QList<mail::Mailbox> typed = mail::mailboxes(a.cc, a.ccName);
    if (a.hideRecipients) {
        for (const QList<mail::Mailbox> *list : {&chosen, &typed}) {
            for (const mail::Mailbox &box : *list)
                items.blindCopies << box.address;
        }
        // The sender stands as the one visible recipient. The blind copies above carry bare
        // addresses, without names.
        items.recipients = {{a.fromAddress, a.fromName}};
    } else if (!chosen.isEmpty()) {
        items.recipients = chosen;
        items.copies = typed;
    } else {
        // With no one chosen the typed addresses become the main recipients, not copies, so the
        // message still has someone in To.
        items.recipients = typed;
    }
}

QList<mail::Mailbox> PeopleMailboxes(const QList<Recipient> &people)
{
    QList<mail::Mailbox> out;
    for (const Recipient &person : people) {
        // A field holding two addresses gives two, both the person's.
        QString field = person.address;
        // replace works in place, so it runs on a local copy of the field. A field "p,q;r" becomes
        // "p;q;r" and gives three mailboxes with the same name.
        for (const QString &address :
             mail::splitList(field.replace(QLatin1Char(','), QLatin1Char(';'))))
            out.append({address, person.name});
    }
    return out;
}

QString FriendlyText(const QList<Recipient> &people)
{
    QStringList out;
    for (const Recipient &person : people)
        out << person.name + QStringLiteral(" (") + person.address + QLatin1Char(')');
    return out.join(QStringLiteral("; "));
}

QString FormatMessageBody(const QString &text, bool html)
{
    if (!html)
        return text;
    QString out = text;
    // Only the pair CR LF is replaced; a lone LF stays as it is, so the caller must put CR LF in
    // first.
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("<br />"));
}

QString AddAttachments(const QString &current, const QStringList &paths)
{
    QString out = current;
    // The separator depends on what has been gathered so far: an empty box given A and B becomes
    // "A;B" without a leading ";", and a box holding "A" given B becomes the same.
    for (const QString &path : paths)
        out += (out.isEmpty() ? QString() : QStringLiteral(";")) + mail::pathEntry(path);
    return out;
}

QString ChoosablePeopleSql(PeopleFilter filter)
{
    // Stays empty for All, which adds no condition. A Null address is left out like an empty one,
    // as NOT applied to a comparison with Null is not true in SQL.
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
    // The statement's columns: StudentID, First Name, Last Name.
    for (; !rs->eof(); rs->moveNext()) {
        const QString first = rs->value(1).toString();
        const QString last = rs->value(2).toString();
        QString display;
        display.reserve(last.size() + 2 + first.size());
        display += last;
        display += QLatin1String(", ");
        display += first;
        people.append({rs->value(0).toInt(), display});
    }
    return people;
}

bool IsChosen(const QString &ids, qint32 id)
{
    return ChosenIds(ids).contains(id);
}

// An ID is chosen when "(" IDs ")" holds it as ",12," "(12," ",12)" or "(12)": written as
// the number is written, between a "," or "(" before it and a "," or ")" after it. None
// of those characters is in a number, so each is a piece of the text between two of them.
ChosenIds::ChosenIds(const QString &ids)
{
    // "12,5" becomes "(12,5)": the delimiters at 0, 3 and 5 enclose the pieces "12" and "5". The
    // brackets give the first and last number a delimiter too.
    const QString all = QLatin1Char('(') + ids + QLatin1Char(')');
    const auto delimiter = [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')');
    };
    qsizetype start = 0; // the delimiter before the piece
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (!delimiter(all.at(i)))
            continue;
        const QStringView piece = QStringView(all).mid(start + 1, i - start - 1);
        bool number = false;
        const qint32 id = piece.toInt(&number);
        // Writing the number back must give the same text, so "012", "+12" and " 12" are refused
        // though toInt reads them. An empty piece, as in "12,,5", is no number.
        if (all.at(start) != QLatin1Char(')') && all.at(i) != QLatin1Char('(') && number &&
            QString::number(id) == piece)
            m_ids.insert(id);
        // The delimiter that ends this piece also opens the next.
        start = i;
    }
}

QList<Recipient> ChosenRecipients(const QList<qint32> &ids)
{
    // An empty list would give "IN ()", which is not valid SQL.
    if (ids.isEmpty())
        return {};
    QStringList numbers;
    for (qint32 id : ids)
        numbers << Global::SqlNumber(id);
    // Keyed by ID because the statement sets no order; the loop at the end restores the caller's.
    QHash<qint32, Recipient> rows;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT StudentID, [First Name], [Last Name], [Email Address] FROM "
                       "Students WHERE StudentID IN (") +
            numbers.join(QLatin1Char(',')) + QLatin1Char(')'),
        false);
    while (!rs->eof()) {
        const qint32 id = rs->value(0).toInt();
        if (!rows.contains(id))
            rows.insert(id,
                        {id, text(*rs, "First Name") + QLatin1Char(' ') + text(*rs, "Last Name"),
                         text(*rs, "Email Address")});
        rs->moveNext();
    }
    QList<Recipient> out;
    // Walks the IDs rather than the rows, so an ID given twice yields its person twice.
    for (qint32 id : ids) {
        const auto found = rows.constFind(id);
        if (found != rows.constEnd())
            out << *found;
    }
    return out;
}

} // namespace reports::email
