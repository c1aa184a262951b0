#pragma once

#include "platform/mail/message.h"

#include <QList>
#include <QString>

// The rules of the e-mail window and its recipients chooser.
namespace reports::email {

// What the e-mail window sends to, as its boxes hold it.
struct Addressing
{
    QString to;     // the chosen people's addresses, "; " between them
    QString toName; // their names, in the same order
    QString cc;     // addresses typed by the user
    QString ccName;
    bool hideRecipients = false; // "Hide Recipients ( BCC)"
    QString fromAddress;
    QString fromName;
};

// Puts the recipients of a send into items, which start without any: with the
// recipients hidden the message goes to the sender, every address as a blind copy
// (the chosen ones, "; ", the typed ones); otherwise to the chosen people with the typed
// addresses as copies, or to the typed addresses when no one is chosen. One final ";"
// of each list is removed.
void SetRecipients(mail::MailItems &items, const Addressing &addressing);

// The message text as it is sent: with HTML every CR LF becomes "<br />".
QString FormatMessageBody(const QString &text, bool html);

// The attachment box after files were added, ";" between paths.
QString AddAttachments(const QString &current, const QStringList &paths);

// The port setting as a number: 25 when empty; otherwise the whole number it holds, which
// must lie from 1 to 65535.
struct Port
{
    enum Problem { None, NotWholeNumber, OutOfRange };
    int number = 25;
    Problem problem = None;
};
Port PortOf(const QString &setting);

// The chooser's filter buttons.
enum class PeopleFilter { Students, Employees, All };

// One person of the chooser's lists.
struct Person
{
    qint32 id = 0;
    QString display; // last name, ", ", first name
};

// The people with an address who may be chosen (Special 'N'), in the statement's order.
QList<Person> ChoosablePeople(PeopleFilter filter);
// The statement ChoosablePeople runs.
QString ChoosablePeopleSql(PeopleFilter filter);

// Whether the ID is among the IDs text ("12,5"): whole numbers only.
bool IsChosen(const QString &ids, qint32 id);

// What the chooser writes into the e-mail window for the chosen people.
struct Chosen
{
    QString addresses; // "; " between them
    QString names;     // each a mail::nameEntry, "; " between them
    QString friendly;  // "First Last (address)"
    QString ids;       // "," between them
};
// The chosen people's texts, in the order of the IDs; an ID without a row adds
// nothing but its place in the IDs text.
Chosen ChosenRecipients(const QList<qint32> &ids);

} // namespace reports::email
