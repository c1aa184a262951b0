#pragma once

#include "platform/mail/message.h"

#include <QList>
#include <QSet>
#include <QString>

// The rules of the e-mail window and its recipients chooser.
namespace reports::email {

// A person the message goes to: the StudentID (0 when not known), the name ("First
// Last") and the address field of the record, which may hold several addresses with ";"
// or "," between them. The window and its chooser carry each person whole, never as
// one list of names beside one list of addresses.
struct Recipient
{
    qint32 id = 0;
    QString name;
    QString address;
    bool operator==(const Recipient &) const = default;
};

// What the e-mail window sends to.
struct Addressing
{
    QList<Recipient> to;         // the chosen people
    QString cc;                  // addresses typed by the user, ";" between them
    QString ccName;              // names of the Cc addresses (mail::nameEntry), in their places
    bool hideRecipients = false; // "Hide Recipients ( BCC)"
    QString fromAddress;
    QString fromName;
};

// Puts the recipients of a send into items, which start without any: with the
// recipients hidden the message goes to the sender, every address as a blind copy
// (the chosen ones, then the typed ones); otherwise to the chosen people with the typed
// addresses as copies, or to the typed addresses when no one is chosen.
void SetRecipients(mail::MailItems &items, const Addressing &addressing);

// Every address of the people, in their order, each beside its person's name.
QList<mail::Mailbox> PeopleMailboxes(const QList<Recipient> &people);
// The people as the To box shows them: "First Last (address)", "; " between them.
QString FriendlyText(const QList<Recipient> &people);

// The message text as it is sent: with HTML every CR LF becomes "<br />".
QString FormatMessageBody(const QString &text, bool html);

// The attachment box after files were added, ";" between paths (each a mail::pathEntry).
QString AddAttachments(const QString &current, const QStringList &paths);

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
// The IDs text read once, for asking of many people what IsChosen tells of one.
class ChosenIds
{
public:
    explicit ChosenIds(const QString &ids);
    bool contains(qint32 id) const { return m_ids.contains(id); }

private:
    QSet<qint32> m_ids;
};

// The people of the IDs with their names and addresses, in the order of the IDs; an ID
// without a row is left out.
QList<Recipient> ChosenRecipients(const QList<qint32> &ids);

} // namespace reports::email
