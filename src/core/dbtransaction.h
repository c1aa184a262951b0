#pragma once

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

private:
    // Whether the connection still has this transaction's level open.
    bool stillOpen() const;

    int m_level = 0;
    bool m_open = true;
};

} // namespace Global
