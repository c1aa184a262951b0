#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "datafile.h"
#include "datafile/heardchanges.h"

using ovix::test::NextTurn;

namespace {

class BookingChangesTest : public DataFileTest
{
protected:
    // Heard on the event loop's turns only.
    ovix::test::HeardChanges heard{ovix::test::HeardChanges::Delivery::OnTurns};
};

TEST_F(BookingChangesTest, WhatOneTurnTellsIsDeliveredOnceOnTheNext)
{
    core::BookingChanges::tell(7, 12);
    core::BookingChanges::tell(3, 12);
    core::BookingChanges::tell(7, 0);  // a class's lists only
    core::BookingChanges::tell(0, 40); // a student's own charge
    core::BookingChanges::tell(0, 0);  // nothing
    EXPECT_TRUE(heard.classes().isEmpty()) << "never while the write's caller still runs";
    NextTurn();
    EXPECT_EQ(heard.classes(), (QList<qint32>{3, 7}));
    EXPECT_EQ(heard.students(), (QList<qint32>{12, 40}));
    NextTurn();
    EXPECT_EQ(heard.classes().size(), 2) << "delivered once";
}

TEST_F(BookingChangesTest, NothingIsDeliveredWhileATransactionIsOpen)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        heard.clear();
        {
            Global::DbTransaction outer;
            {
                Global::DbTransaction inner;
                inner.commit();
                core::BookingChanges::tell(5, 9);
            }
            NextTurn();
            core::BookingChanges::deliver();
            EXPECT_TRUE(heard.classes().isEmpty());
            if (commit)
                outer.commit();
        }
        // Told to wait for the last transaction, whether it was kept or undone (the
        // windows then read what is there).
        NextTurn();
        EXPECT_EQ(heard.classes(), QList<qint32>{5});
        EXPECT_EQ(heard.students(), QList<qint32>{9});
    }
}

TEST_F(BookingChangesTest, ClosingTheDataFileForgetsWhatWaits)
{
    core::BookingChanges::tell(5, 9);
    Global::DropDbConnection();
    NextTurn();
    EXPECT_TRUE(heard.classes().isEmpty());
    EXPECT_TRUE(heard.students().isEmpty());
}

} // namespace
