// Enrolments and the ledger: each term's children are booked into classes of their level
// (or wait for a place), some move class, cancel or make up a missed lesson in a catch-up;
// every booking carries its charge, payments and discounts, and its Owing is the net of
// its ledger rows. A child's first enrolment brings the joining fee. Each payment taken
// has a receipt number of its own, handed out as the days go by.
#include "generator.h"
#include "core/ledgerrows.h"
#include "platform/jet/connection.h"

#include <algorithm>

namespace SampleData::detail {

namespace {

// One row of Payments before its PaymentID and receipt number are known. The payment and charge
// lambdas fill the usual fields and their callers overwrite the rest. Amounts are signed: a
// negative charge is a credit, a negative amount takes money off a booking.
struct LedgerRow
{
    // 0 for the joining fee, which is tied to the child through sid alone and so never enters a
    // booking's Owing.
    int bookingId = 0;
    int sid = 0;
    QDate day;
    QTime at;
    QString type = QStringLiteral("P");
    vb::Currency amount, charge, chargeGst, discount, gst, revenue;
    QString method, receivedFrom, authorisedBy, notes, receiptNo;
    QString revenueAccount = QStringLiteral("40020");
    QString depositAccount;
    QString taxCode = QStringLiteral("FRE");
    bool passport = false;
    bool receipted = false; // a payment taken at the counter: numbered when written

    // What the row adds to the debt. A charge of 160, a discount of 40 and a payment of 60 sum to
    // 60 still owing; a sum below zero leaves the booking in credit.
    vb::Currency net() const { return charge - amount - discount; }

    // What the row is for (core/ledgerrows.h): the fee, money and discounts by their
    // columns; a charge crediting a cancellation or a move clears the booking; any other
    // charge is the enrolment's.
    QString chargeFor() const
    {
        // Tested first, because both joining fee rows would otherwise be misread: the charge
        // carries a note and would count as Closing, and its payment would count as an ordinary
        // Payment.
        if (passport)
            return ledgerRow::For::PassportFee;
        if (charge == vb::Currency())
            return discount != vb::Currency() ? ledgerRow::For::Discount : ledgerRow::For::Payment;
        // The note alone tells the two kinds of charge apart, so an enrolment charge must keep its
        // notes empty and a credit must have some.
        return notes.isEmpty() ? ledgerRow::For::Enrolment : ledgerRow::For::Closing;
    }
};

// Index 0 must stay Cash, since the deposit account is chosen by that index, and the draw of 0 to
// 4 needs exactly these five entries.
const char *const Methods[] = {"Cash", "Cheque", "EFTPOS", "Credit Card", "Direct Deposit"};
const char *const CancelReasons[] = {"Moved away", "Illness", "Changed to another sport",
                                     "Timetable clash", "Cost"};

} // namespace

// Counts from session 1 and stops at the first date after today, which works because session dates
// rise by a week each. With a Monday start, a Wednesday class and today nine days after the start,
// sessions fall on days 2 and 9, so the result is 2: a lesson on today itself counts as held.
int Generator::heldSessions(const ClassInfo &c) const
{
    const Term &t = terms[size_t(c.term)];
    int held = 0;
    while (held < t.sessions && c.sessionDate(t, held + 1) <= options.today)
        ++held;
    return held;
}

// Goes term by term and, within a term, child by child. For each child it finds a class, gathers
// the ledger rows in memory, lets chance decide how the booking ends, and only then writes the
// booking with the Owing summed from those rows. Ledger rows wait until the whole term is done,
// since receipt numbers depend on the order of payments across all its children. It needs users,
// levels, terms, classes, families and children to be filled already, and it leaves bookings and
// the classes' enrolled counts behind.
void Generator::enrolmentsAndLedger()
{
    const QDate today = options.today;
    TableWriter bookingRows(db, QStringLiteral("Bookings"),
                            {"BookingID", "StudentID", "ClassID", "Owing", "Status", "Notes",
                             "Description", "SessionNo", "CancelDate", "CancelReason",
                             "EnrolledByUserID"});
    // The values in writeRow follow this column order one for one; TableWriter compares only their
    // number, so a swapped pair would go unnoticed.
    TableWriter ledgerRows(
        db, QStringLiteral("Payments"),
        {"PaymentID",     "BookingID",      "Time",           "Amount",         "Method",
         "ReceivedFrom",  "AuthorisedBy",   "Date",           "Banked",         "Type",
         "Notes",         "ReceiptNo",      "DiscountAmount", "RevenueAccount", "GSTCollected",
         "RevenueAmount", "DepositAccount", "DiscountGST",    "TaxCode",        "SID",
         "AttendanceID",  "ChargeAmount",   "ChargeGST",      "PassportFee",    "SessionNo",
         "ChargeFor",     "WrittenBy"});
    // Runs on through all terms, so that a PaymentID is never used twice.
    int paymentId = 0;
    // Both joining fee rows are marked as written by the booking, even the one that holds a
    // payment; otherwise only rows with a charge are.
    auto writeRow = [&](const LedgerRow &r) {
        ledgerRows.add({number(qint64(++paymentId)),
                        number(qint64(r.bookingId)),
                        dateTime(r.day, r.at),
                        money(r.amount),
                        text(r.method),
                        text(r.receivedFrom),
                        text(r.authorisedBy),
                        date(r.day),
                        number(qint64(0)), // Banked: 1 marks a reversed payment
                        text(r.type),
                        text(r.notes),
                        text(r.receiptNo),
                        money(r.discount),
                        text(r.revenueAccount),
                        money(r.gst),
                        money(r.revenue),
                        text(r.depositAccount),
                        money(0),
                        text(r.taxCode),
                        number(qint64(r.sid)),
                        number(qint64(0)),
                        money(r.charge),
                        money(r.chargeGst),
                        number(qint64(r.passport ? 1 : 0)),
                        number(qint64(0)),
                        text(r.chargeFor()),
                        text(r.passport || r.charge != vb::Currency() ? ledgerRow::By::Booking
                                                                      : ledgerRow::By::Payment)});
    };
    // A term's rows are written together once its payments are numbered: by day and
    // time, as the office hands out the next number with each payment it takes.
    std::vector<LedgerRow> termRows;
    auto writeLedger = [&](const LedgerRow &r) { termRows.push_back(r); };
    // Rows keep the order in which they were gathered, so PaymentIDs follow the children while
    // receipt numbers follow the clock.
    auto writeTerm = [&]() {
        std::vector<size_t> taken;
        for (size_t i = 0; i < termRows.size(); ++i) {
            if (termRows[i].receipted)
                taken.push_back(i);
        }
        // Sorts indexes rather than rows, leaving termRows in place. The stable sort lets payments
        // of the same minute keep their gathered order, so a seed gives the same numbers each
        // time.
        std::stable_sort(taken.begin(), taken.end(), [&](size_t a, size_t b) {
            return std::pair(termRows[a].day, termRows[a].at) <
                   std::pair(termRows[b].day, termRows[b].at);
        });
        for (const size_t i : taken)
            termRows[i].receiptNo = QString::number(nextReceipt++);
        for (const LedgerRow &r : termRows)
            writeRow(r);
        // Without this the next term would number and write these rows again.
        termRows.clear();
    };
    // Leaves out the first two users, so at least three must exist. The index serves both users
    // and userNames, which must run in step.
    auto officeUser = [&]() { return between(2, int(users.size()) - 1); };

    // Classes of each term and level, for placing children.
    const int levelCount = int(levels.size());
    // One flat list of buckets, at term * levelCount + level: with 5 levels, term 2 and level 3
    // share bucket 13. The buckets hold indexes into classes, not ClassIDs.
    std::vector<std::vector<int>> byTermLevel(size_t(plan.terms * levelCount));
    for (int i = 0; i < int(classes.size()); ++i)
        byTermLevel[size_t(classes[size_t(i)].term * levelCount + classes[size_t(i)].level)]
            .push_back(i);
    // Gives an index into classes, or -1 when the level has no class with room. It reserves
    // nothing: the caller raises enrolled if the child takes up the place. notClass is a ClassID
    // to leave out, with 0 for none.
    auto findPlace = [&](int term, int level, int notClass) -> int {
        const std::vector<int> &list = byTermLevel[size_t(term * levelCount + level)];
        if (list.empty())
            return -1;
        const int from = between(0, int(list.size()) - 1);
        // Starts at a random class and wraps round, so each is tried once and children spread over
        // the level. With four classes and a start at 3 the order is 3, 0, 1, 2.
        for (int n = 0; n < int(list.size()); ++n) {
            const int i = list[size_t((from + n) % int(list.size()))];
            const ClassInfo &c = classes[size_t(i)];
            if (c.classId != notClass && c.enrolled < c.max)
                return i;
        }
        return -1;
    };

    // Indexed by the family's StudentID, so it must be longer than the highest one. -1 means not
    // drawn yet; once drawn, a family pays the same way for all its children and terms.
    std::vector<int> familyMethod(size_t(plan.families + nextStudentId), -1);
    std::vector<bool> joined(children.size(), false);
    int bookingId = 0;

    for (int term = 0; term < plan.terms; ++term) {
        const Term &t = terms[size_t(term)];
        for (size_t ci = 0; ci < children.size(); ++ci) {
            const Person &child = children[ci];
            // Both ends count: the child attends in firstTerm and in lastTerm.
            if (term < child.firstTerm || term > child.lastTerm)
                continue;
            // A child moves up one level every three terms and stops at the last. Starting at
            // level 1 in term 2, it reaches 1 + 6 / 3 = 3 in term 8.
            const int level = std::min(levelCount - 1, child.level + (term - child.firstTerm) / 3);
            // Turns a StudentID into an index, which holds only while families have consecutive
            // IDs in list order: if the first is 9, family 12 is at index 3.
            const Family &family = families[size_t(child.family - families.front().studentId)];
            const QString childName = child.first + QLatin1Char(' ') + child.last;
            const QString enrolledBy = users[size_t(officeUser())];
            // Up to three weeks before the term starts, but never later than today.
            const QDate enrolled = std::min(today, t.start.addDays(-between(0, 21)));

            // Writes the table row and keeps the booking in memory in one step, so both lists
            // agree in content and order. The booking must be in its final state here, as the row
            // is not written again.
            auto addBooking = [&](const Booking &b, vb::Currency owing, const QDate &cancelDate,
                                  const QString &reason) {
                // A few bookings carry a note for the instructor.
                const bool noted = (b.status == QLatin1String("Confirmed") ||
                                    b.status == QLatin1String("Tentative")) &&
                                   chance(0.03);
                bookingRows.add(
                    {number(qint64(b.bookingId)), number(qint64(b.studentId)),
                     number(qint64(b.classId)), money(owing), text(b.status),
                     noted ? text(QStringLiteral("Collected by a grandparent")) : null(), null(),
                     number(qint64(b.sessionNo)), cancelDate.isValid() ? date(cancelDate) : null(),
                     reason.isEmpty() ? null() : text(reason), text(enrolledBy)});
                bookings.push_back(b);
            };

            // A full level sends the child to the next level up or down, else to wait.
            int place = findPlace(term, level, 0);
            // Each fallback runs only while place is still -1, and the bounds checks keep the
            // level inside the buckets of this term.
            if (place < 0 && level + 1 < levelCount)
                place = findPlace(term, level + 1, 0);
            if (place < 0 && level > 0)
                place = findPlace(term, level - 1, 0);
            if (place < 0) {
                // No place at the child's level: the waiting list of the first such class.
                const std::vector<int> &list = byTermLevel[size_t(term * levelCount + level)];
                // With no class at all at this level the child gets no booking this term. The
                // joined flag stays unset, so the joining fee waits for a later term.
                if (list.empty())
                    continue;
                addBooking({++bookingId, child.studentId, classes[size_t(list.front())].classId,
                            QStringLiteral("Waiting"), term, 0, 0, 0},
                           vb::Currency(), {}, {});
                // A waiting child has no charge and takes no place, and its joining fee is also
                // left for the first real enrolment.
                continue;
            }
            // The class may be one level above or below the child's, so the code from here on goes
            // by cls.level. The place is counted at once, for the next search to see.
            ClassInfo &cls = classes[size_t(place)];
            ++cls.enrolled;
            const int held = heldSessions(cls);

            // A reference into the list, so the method drawn here is remembered for the family.
            int &methodIndex = familyMethod[size_t(family.studentId)];
            if (methodIndex < 0)
                methodIndex = between(0, 4);
            const QString method = QString::fromLatin1(Methods[methodIndex]);
            const QString deposit =
                methodIndex == 0 ? QStringLiteral("11200") : QStringLiteral("11100");
            // Builds a row without storing it. It is marked as receipted, so a caller using it for
            // a discount or a transfer must clear that flag, or the row would take a receipt
            // number.
            auto payment = [&](int bkid, vb::Currency amount, const QDate &day) {
                LedgerRow p;
                p.bookingId = bkid;
                p.sid = child.studentId;
                // An instalment planned after today is dated today, so no payment lies in the
                // future.
                p.day = std::min(today, day);
                p.at = QTime(between(8, 17), between(0, 59));
                p.amount = amount;
                p.revenue = amount;
                p.method = method;
                p.receivedFrom = family.parent;
                p.authorisedBy = userNames[size_t(officeUser())];
                p.receipted = true;
                p.depositAccount = deposit;
                return p;
            };
            // Dated the enrolment day unless the caller changes it. The receipt text is a fixed
            // word and receipted stays false, so charges use up no number.
            auto charge = [&](int bkid, vb::Currency amount, const QString &notes) {
                LedgerRow c;
                c.type = QStringLiteral("C");
                c.bookingId = bkid;
                c.sid = child.studentId;
                c.day = enrolled;
                c.at = QTime(between(8, 17), between(0, 59));
                c.charge = amount;
                c.receivedFrom = childName;
                c.authorisedBy = QStringLiteral("Ovix");
                c.notes = notes;
                c.receiptNo = QStringLiteral("Charge");
                return c;
            };

            // The joining fee, once, with the first enrolment; paid with the first payment.
            const bool firstEnrolment = !joined[ci];
            // Set only after firstEnrolment has read it, and only for children who got a place.
            joined[ci] = true;

            Booking b{++bookingId, child.studentId,
                      cls.classId, QStringLiteral("Confirmed"),
                      term,        0,
                      t.sessions,  0};
            // Held back until the outcome is known, because Owing has to be summed before the
            // booking row is written.
            std::vector<LedgerRow> rows;
            rows.push_back(charge(b.bookingId, cls.cost, QString()));

            // Discounts and payments: older terms are mostly settled, this term is not yet.
            vb::Currency due = cls.cost;
            if (chance(0.1)) {
                LedgerRow d = payment(b.bookingId, vb::Currency(), enrolled);
                d.method = QStringLiteral("Second/third night");
                // 400 cents for each session: a term of 10 sessions takes 40 dollars off. The row
                // brings in no money, so its revenue is cleared and it gets no receipt number.
                d.discount = dollars(400) * vb::Currency(t.sessions);
                d.revenue = vb::Currency();
                d.receipted = false;
                rows.push_back(d);
                due -= d.discount;
            }
            // One roll settles all three cases. In the current term 0 to 54 pays in full, 55 to 74
            // pays half and 75 to 99 pays nothing yet; in older terms 0 to 95 pays in full and the
            // rest half.
            const int roll = between(0, 99);
            const bool paysAll = t.current ? roll < 55 : roll < 96;
            const bool paysPart = !paysAll && (t.current ? roll < 75 : true);
            if (paysAll && chance(0.35)) {
                // The second instalment is what remains after the first, not another half, so an
                // odd raw amount is still paid exactly: 1600001 splits into 800000 and 800001.
                const vb::Currency first = vb::Currency::fromRaw(due.raw() / 2);
                rows.push_back(payment(b.bookingId, first, enrolled.addDays(between(0, 7))));
                rows.push_back(payment(b.bookingId, due - first, t.start.addDays(between(14, 35))));
            } else if (paysAll) {
                rows.push_back(payment(b.bookingId, due, enrolled.addDays(between(0, 10))));
            } else if (paysPart) {
                rows.push_back(payment(b.bookingId, vb::Currency::fromRaw(due.raw() / 2),
                                       enrolled.addDays(between(0, 10))));
            }
            // True for a full or a half payment. A lone discount has an amount of zero and does
            // not count. It must be read here, before credit or transfer rows become the last row.
            const bool paid = rows.size() > 1 && rows.back().amount > vb::Currency();

            QDate cancelDate;
            QString cancelReason;
            int movedTo = -1;
            // The outcomes exclude each other, and a chance is drawn only when the branches above
            // it were not taken. Two held sessions are needed so that at least one was attended
            // before the cancellation.
            if (held >= 2 && chance(0.04)) {
                // Cancelled part-way: the lessons not taken are credited on the booking.
                const int stop = between(2, held);
                b.status = QStringLiteral("Cancelled");
                b.lastSession = stop - 1;
                cancelDate = cls.sessionDate(t, stop).addDays(-1);
                cancelReason = QString::fromLatin1(CancelReasons[between(0, 4)]);
                // A negative charge. At 160 for 10 sessions with stop at 4, three lessons were
                // taken and 7 * 16 = 112 is credited; if the term was fully paid, Owing becomes
                // -112.
                LedgerRow credit = charge(b.bookingId,
                                          -(cls.cost / vb::Currency(t.sessions) *
                                            vb::Currency(t.sessions - b.lastSession)),
                                          QStringLiteral("Credit for lessons not taken"));
                credit.day = cancelDate;
                rows.push_back(credit);
            } else if (held >= 2 && chance(0.03)) {
                // With no room elsewhere in the level the booking simply stays Confirmed, and the
                // outcomes below are not tried.
                movedTo = findPlace(term, cls.level, cls.classId);
                if (movedTo >= 0) {
                    b.status = QStringLiteral("Moved");
                    // At most the last but one held session, so the day of the move, one day after
                    // it, is always in the past.
                    b.lastSession = between(1, held - 1);
                }
            } else if (held >= 1 && chance(0.06)) {
                // Only a session already held can be missed; its catch-up is booked further down.
                b.missedSession = between(1, held);
            } else if (t.current && chance(0.05)) {
                // Not confirmed yet: no lesson is marked for it.
                b.status = QStringLiteral("Tentative");
                // The charge and any payments gathered so far still stand for this booking.
                b.lastSession = 0;
            } else if (held >= 1 && chance(0.02)) {
                // Booked but never came.
                b.status = QStringLiteral("No Show");
                b.lastSession = 0;
            }

            if (movedTo >= 0) {
                // The move takes the charge and the money paid over to the new booking.
                ClassInfo &to = classes[size_t(movedTo)];
                ++to.enrolled;
                --cls.enrolled;
                // Discounts are carried over along with money. With a cost of 160, a discount of
                // 40 and 120 paid, 160 moves across and the old booking nets to zero.
                vb::Currency paidSoFar;
                for (const LedgerRow &r : rows)
                    paidSoFar += r.amount + r.discount;
                const QDate movedOn = cls.sessionDate(t, b.lastSession).addDays(1);
                LedgerRow back = charge(b.bookingId, -cls.cost, QStringLiteral("Moved"));
                back.day = movedOn;
                back.receiptNo = QStringLiteral("Moved");
                rows.push_back(back);
                // The negative amount undoes what was paid. It is a transfer, not money at the
                // counter, so it shows the word Moved instead of a number.
                LedgerRow out = payment(b.bookingId, -paidSoFar, movedOn);
                out.revenue = -paidSoFar;
                out.receiptNo = QStringLiteral("Moved");
                out.receipted = false;
                out.method = QStringLiteral("Moved");
                rows.push_back(out);

                Booking nb{
                    ++bookingId, child.studentId, to.classId, QStringLiteral("Confirmed"), term,
                    0,           t.sessions,      0};
                nb.lastSession = t.sessions;
                std::vector<LedgerRow> newRows;
                // Charged at the old class's cost, so the debt is unchanged by the move: with 80
                // of 160 paid, the old booking ends at 0 and the new one owes 80.
                LedgerRow c = charge(nb.bookingId, cls.cost, QString());
                c.day = movedOn;
                newRows.push_back(c);
                // When nothing was paid or discounted there is nothing to carry over, and the new
                // booking has its charge alone.
                if (paidSoFar != vb::Currency()) {
                    LedgerRow in = payment(nb.bookingId, paidSoFar, movedOn);
                    in.receiptNo = QStringLiteral("Moved");
                    in.receipted = false;
                    in.method = QStringLiteral("Moved");
                    newRows.push_back(in);
                }
                vb::Currency owing;
                for (const LedgerRow &r : rows)
                    owing += r.net();
                addBooking(b, owing, {}, {});
                for (const LedgerRow &r : rows)
                    writeLedger(r);
                owing = vb::Currency();
                for (const LedgerRow &r : newRows)
                    owing += r.net();
                addBooking(nb, owing, {}, {});
                for (const LedgerRow &r : newRows)
                    writeLedger(r);
            } else {
                vb::Currency owing;
                for (const LedgerRow &r : rows)
                    owing += r.net();
                addBooking(b, owing, cancelDate, cancelReason);
                for (const LedgerRow &r : rows)
                    writeLedger(r);
            }

            // Only a booking that was neither cancelled nor moved gets here, so the last entry in
            // bookings is still this child's own.
            if (b.missedSession > 0) {
                // The missed lesson is made up in another class of the same level.
                const int other = findPlace(term, cls.level, cls.classId);
                // The catch-up is free and names the missed session in its sessionNo. It does not
                // raise enrolled. If no class has room, the missed session is cleared on the
                // stored booking, so none remains without its catch-up.
                if (other >= 0)
                    addBooking({++bookingId, child.studentId, classes[size_t(other)].classId,
                                QStringLiteral("Catch Up"), term, b.missedSession, 0, 0},
                               vb::Currency(), {}, {});
                else
                    bookings.back().missedSession = 0;
            }

            if (t.current && chance(0.03)) {
                // Waiting for a place in another class of the level, at a time that suits
                // better.
                const std::vector<int> &list = byTermLevel[size_t(term * levelCount + cls.level)];
                // Never empty, since cls itself is in the list. Room is not checked, as the child
                // only waits, and a draw that hits cls adds nothing.
                const int other = list[size_t(between(0, int(list.size()) - 1))];
                if (classes[size_t(other)].classId != cls.classId)
                    addBooking({++bookingId, child.studentId, classes[size_t(other)].classId,
                                QStringLiteral("Waiting"), term, 0, 0, 0},
                               vb::Currency(), {}, {});
            }

            if (firstEnrolment) {
                // Booking 0 keeps the fee apart from the lessons' Owing.
                LedgerRow fee = charge(0, joiningFee, QStringLiteral("Passport Fee"));
                fee.receivedFrom.clear();
                fee.passport = true;
                fee.revenueAccount = QStringLiteral("40010");
                fee.taxCode = QStringLiteral("GST");
                // The fee includes its tax, which is one eleventh of the whole: of 25.00, 2.2727
                // is tax and 22.7273 is revenue.
                fee.chargeGst = vb::Currency::fromRaw(joiningFee.raw() / 11);
                writeLedger(fee);
                // A child who has paid nothing for the lessons also leaves the fee open. When
                // paid, it is a separate payment with its own receipt number.
                if (paid) {
                    LedgerRow p = payment(0, joiningFee, enrolled);
                    p.passport = true;
                    p.revenueAccount = QStringLiteral("40010");
                    p.taxCode = QStringLiteral("GST");
                    p.gst = fee.chargeGst;
                    p.revenue = joiningFee - p.gst;
                    writeLedger(p);
                }
            }
        }
        // Has to wait for the last child of the term, because the receipts are sorted across all
        // of them.
        writeTerm();
    }
}

} // namespace SampleData::detail
