#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace imodStudents {

// Asks for the barcode of the person a record shows (personId, its StudentID as
// text) and gives the text for the record's barcode label: the scanned code in
// capitals; noneText after a blank code the user agreed to remove ("Do you want
// this <who> to no longer have an assigned barcode?"); nothing when the code
// stays, after No, after a code another person holds ("Cannot assign barcode")
// or after an error.
std::optional<QString> AskForBarcode(const QString &personId, const QString &who,
                                     const QString &noneText);

// A barcode a person's save was to write that another person's row holds by then (given on
// another workstation after the scan's check): the save gives up, its transaction rolled
// back, and the window tells it (TellBarcodeTaken) with what was typed kept.
struct BarcodeTaken
{
    qint32 holder = 0;
    QString holderName;
};
// Inside the write of a person's row (a student, a family, an employee; personId 0 for a
// new one): `code` as the save writes it, `shown` as the window showed it. A code the user
// chose (not the one shown, not blank) that another row holds throws BarcodeTaken.
void RequireBarcodeFree(qint32 personId, const QString &code, const QString &shown);
// The scan's own message for a barcode another person holds ("Cannot assign barcode").
void TellBarcodeTaken(const BarcodeTaken &taken);

} // namespace imodStudents
