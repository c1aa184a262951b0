#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Swimming passports: the status texts and the bulk change of a program's issued
// passports.
namespace imodStudents {

// "Not Issued", "Held at this Centre (In)", "Customer Has Passport (Out)": a
// list's position is the stored Students.Issued.
QStringList PassportStatusTexts();

// The Issue Passports window's lists: every program as "Name (ID#n)" with its
// ProgramID, active or not, and every active instructor as "First Last (EID#n)",
// in the tables' order.
QList<QPair<QString, qint32>> PassportProgramItems();
QStringList PassportInstructorItems();

// The classes whose students a bulk change reaches: a program, a day pattern and
// an instructor's name ("First Last"); an empty or "(All)" filter takes every one.
struct PassportSelection
{
    qint32 programId = 0;
    QString day;
    QString instructor;
};

// The students that hold a passport (Issued not 0) and have a booking, of any status,
// in a class of the program that has an instructor matching the instructor filter, a day
// pattern matching the day filter and at least one "Confirmed" or "Tentative" booking;
// each student once, by key: the selection's classes found first, then their bookings
// read in short ranges of their keys, each a read of its own, so that over a slow link no
// read holds the file for long.
QList<qint32> PassportStudents(const PassportSelection &selection);

// Sets Students.Issued to the status (0, 1 or 2) of every student of the selection
// (PassportStudents, read just before the write) who holds a passport as its transaction
// reads them, all or none, straight on the connection (the statements
// are not logged); a student already at the status is not written. Gives the number
// of students chosen, who all end at the status (those already there included); nothing,
// having written nothing, when the selection's program is no longer in the file. A
// failure raises the error and changes nothing.
std::optional<int> SetPassportStatus(const PassportSelection &selection, int status);

} // namespace imodStudents
