#include "dbtransaction.h"

#include "bookingchanges.h"
#include "globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogs.h"

#include <QList>

namespace Global {

namespace {

struct Told
{
    QString prompt;
    int style = 0;
    QString title;
};

// The transactions open on the connection, and the boxes told meanwhile.
int &openCount()
{
    static int count = 0;
    return count;
}

QList<Told> &toldMeanwhile()
{
    static QList<Told> told;
    return told;
}

void showTold(bool quietly)
{
    while (!toldMeanwhile().isEmpty()) {
        const Told box = toldMeanwhile().takeFirst();
        if (!quietly) {
            ui::Dialogs::msgBox(box.prompt, box.style, box.title);
            continue;
        }
        try {
            ui::Dialogs::msgBox(box.prompt, box.style, box.title);
        } catch (...) {
            // Shown from a destructor: a box that cannot show is let go.
        }
    }
}

} // namespace

DbTransaction::DbTransaction()
{
    m_level = DbConnection().beginTrans();
    ++openCount();
}

DbTransaction::~DbTransaction()
{
    if (stillOpen()) {
        try {
            DbConnection().rollbackTrans();
        } catch (...) {
            // The connection is gone or broken: nothing is left to undo.
        }
    }
    // Every transaction ends once, also one whose level a failed commit of an inner
    // one has already ended: the outermost then shows what was told meanwhile.
    if (m_open)
        ended(true);
}

bool DbTransaction::stillOpen() const
{
    // A failed commit ends the level itself, and a connection dropped and opened again
    // holds none of it: only the level this transaction began is ever rolled back.
    return m_open && DbConnection().transactionLevel() >= m_level;
}

void DbTransaction::commit()
{
    if (!stillOpen())
        return;
    try {
        DbConnection().commitTrans();
    } catch (...) {
        ended(true);
        throw;
    }
    ended(false);
}

void DbTransaction::rollback()
{
    if (!stillOpen())
        return;
    try {
        DbConnection().rollbackTrans();
    } catch (...) {
        ended(true);
        throw;
    }
    ended(false);
}

bool DbTransaction::isOpen()
{
    return openCount() > 0;
}

void DbTransaction::ended(bool quietly)
{
    m_open = false;
    if (--openCount() != 0)
        return;
    core::BookingChanges::transactionsEnded();
    showTold(quietly);
}

void TellAfterTransaction(const QString &prompt, int style, const QString &title)
{
    if (!DbTransaction::isOpen()) {
        ui::Dialogs::msgBox(prompt, style, title);
        return;
    }
    toldMeanwhile().append({prompt, style, title});
}

} // namespace Global
