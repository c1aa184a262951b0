/*
 * A barcode is checked twice here: when it is scanned, and again inside the save that writes it,
 * because another workstation can assign the same code in between. The scan answers with a label
 * text or nothing, while the save's check throws a BarcodeTaken that carries what the shared
 * message needs.
 */
#include "barcodes.h"

#include "imodstudents.h"
#include "platform/ui/dialogs.h"

namespace imodStudents {

std::optional<QString> AskForBarcode(const QString &personId, const QString &who,
                                     const QString &noneText)
{
    try {
        const QString code = ui::Dialogs::inputBox(QStringLiteral("Scan New Barcode:"),
                                                   QStringLiteral("Change Barcode"))
                                 .toUpper();
        if (code.isEmpty()) {
            if (ui::Dialogs::msgBox(QStringLiteral("A blank barcode was entered. Do you want this ") +
                                        who +
                                        QStringLiteral(" to no longer have an assigned barcode?"),
                                    ui::vbExclamation | ui::vbYesNo,
                                    QStringLiteral("Remove barcode?")) == ui::vbYes)
                return noneText;
            return std::nullopt;
        }
        const qint32 holder = GetStudentIDByBarcode(code);
        // A holder below 1 means the code is free. The person's own code passes too: with personId
        // " 17 " and holder 17 both texts are "17", so scanning it again is accepted.
        if (holder >= 1 && QString::number(holder) != personId.trimmed()) {
            TellBarcodeTaken({holder, GetStudentName(holder)});
            return std::nullopt;
        }
        return code;
    } catch (...) {
        return std::nullopt;
    }
}

void RequireBarcodeFree(qint32 personId, const QString &code, const QString &shown)
{
    // A difference in letter case alone counts as unchanged, because the scan puts codes in
    // capitals: shown "ab12" and saved "AB12" needs no lookup.
    if (code.isEmpty() || code.compare(shown, Qt::CaseInsensitive) == 0)
        return;
    const qint32 holder = BarcodeHolderBesides(personId, code);
    if (holder >= 1)
        throw BarcodeTaken{holder, GetStudentName(holder)};
}

void TellBarcodeTaken(const BarcodeTaken &taken)
{
    ui::Dialogs::msgBox(QStringLiteral("The barcode you entered is already assigned to ") +
                            taken.holderName + QLatin1Char('.'),
                        ui::vbExclamation, QStringLiteral("Cannot assign barcode"));
}

} // namespace imodStudents
