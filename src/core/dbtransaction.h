#pragma once

#include <QString>

// One change of several rows on Global::DbConnection(): begun when made,
// committed by commit(), rolled back when it goes out of scope uncommitted (an
// error thrown half-way, an early return). Transactions nest: an inner one that
// rolls back undoes only its own rows, and the outer one decides for the rest.
// A commit that fails (the file locked by another workstation past the wait) has
// rolled its level back by the time the failure reaches the caller: nothing of it
// is written, and the next change starts a transaction of its own.
namespace Global {

class DbTransaction
{
public:
    DbTransaction();
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void commit();
    void rollback();

    // Whether a DbTransaction is open (not yet committed or rolled back).
    static bool isOpen();

private:
    // Whether the connection still has this transaction's level open.
    bool stillOpen() const;

    // Closes this level once; the outermost shows what was told meanwhile.
    void ended(bool quietly);

    int m_level = 0;
    bool m_open = true;
};

// Shows an OK message box (ui::Dialogs::msgBox) at once; while a DbTransaction
// is open, once the outermost one has ended (committed or rolled back), so that
// no box waits on the user while the file's write lock is held. Boxes told
// during one transaction show in the order told. For failures a helper reports
// itself; a question never waits inside a transaction.
void TellAfterTransaction(const QString &prompt, int style, const QString &title);

} // namespace Global
