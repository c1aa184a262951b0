#include "dbtransaction.h"

#include "globaldata.h"
#include "platform/jet/connection.h"

namespace Global {

DbTransaction::DbTransaction()
{
    m_level = DbConnection().beginTrans();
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
    DbConnection().commitTrans();
    m_open = false;
}

void DbTransaction::rollback()
{
    if (!stillOpen())
        return;
    m_open = false;
    DbConnection().rollbackTrans();
}

} // namespace Global
