/*
 * Fills the certificate layout tables directly with SQL, so that a test can build a layout on top
 * of the levels and assessments of its base fixture. Each add method that makes a stream,
 * certificate or row returns the new ID, which later calls take: stream before certificate, and
 * certificate and row before the link that joins them to a level. The criteria a row names must
 * already be in the level.
 */
#pragma once

#include "assessments/assessmentfixture.h"

#include <vector>

// The assessment fixture with the certificate layout tables: streams,
// certificates, rows of criterion entries and the links of a level's results.
class CertificateTest : public AssessmentTest
{
public:
    // One entry of a row: a criterion of the level by its name, or a custom value.
    struct Entry
    {
        // When set, it decides the entry's kind: custom is still stored, but with UseCustomValue
        // 0.
        const char *criterion; // nullptr: a custom entry
        const char *custom = nullptr;
    };

protected:

    qint32 addStream(const QString &description, int maxCompetencies)
    {
        exec(QStringLiteral("INSERT INTO CertificateStream (Description, MaxCompetencies) VALUES "
                            "(%1, %2)")
                 .arg(Global::SqlText(description))
                 .arg(maxCompetencies));
        // The highest ID is taken as the new one, which relies on IDs growing and on no other
        // insert in between.
        return value(QStringLiteral("SELECT Max(StreamID) FROM CertificateStream")).toInt();
    }
    qint32 addCert(const QString &name, qint32 streamId)
    {
        exec(QStringLiteral("INSERT INTO Cert (CertName, StreamID) VALUES (%1, %2)")
                 .arg(Global::SqlText(name))
                 .arg(streamId));
        return value(QStringLiteral("SELECT Max(CertID) FROM Cert")).toInt();
    }
    // A row whose entries name criteria of the level (by their LevelCritID) or hold
    // custom values; gives the CertRowID.
    qint32 addRow(qint32 levelId, const std::vector<Entry> &entries)
    {
        exec(QStringLiteral("INSERT INTO CertRow (RowName) VALUES ('row')"));
        const qint32 row = value(QStringLiteral("SELECT Max(CertRowID) FROM CertRow")).toInt();
        // Sequence counts from 0, so the third entry has Sequence 2. An empty list leaves a row
        // without entries.
        for (int i = 0; i < int(entries.size()); ++i) {
            const Entry &e = entries[size_t(i)];
            // The level is part of the search because two levels can share a criterion name. A
            // custom entry stores 0 here.
            const qint32 crit =
                e.criterion ? value(QStringLiteral("SELECT LevelCritID FROM LevelCriterion WHERE "
                                                   "[Level] = %1 AND CriterionName = %2")
                                        .arg(levelId)
                                        .arg(Global::SqlText(QString::fromUtf8(e.criterion))))
                                  .toInt()
                            : 0;
            exec(QStringLiteral("INSERT INTO CertCrit (CertRowID, Sequence, LevelCritID, "
                                "UseCustomValue, CustomValue) VALUES (%1, %2, %3, %4, %5)")
                     .arg(row)
                     .arg(i)
                     .arg(crit)
                     .arg(e.criterion ? 0 : 1)
                     .arg(Global::SqlText(QString::fromUtf8(e.custom ? e.custom : ""))));
        }
        return row;
    }
    // The block number is stored as Sequence. With useCustom 1, customValue 0 and columnCountFrom
    // naming a row of three entries, the export tests expect three "O" cells.
    void addLink(qint32 certId, qint32 levelId, int includeWhen, int block, qint32 rowId,
                 int useCustom = 0, int customValue = 0, qint32 columnCountFrom = 0)
    {
        exec(QStringLiteral("INSERT INTO CertRowLink (CertID, LevelID, IncludeWhen, Sequence, "
                            "CertRowID, UseCustomValue, CustomValue, ColumnCountFrom) VALUES (%1, "
                            "%2, %3, %4, %5, %6, %7, %8)")
                 .arg(certId)
                 .arg(levelId)
                 .arg(includeWhen)
                 .arg(block)
                 .arg(rowId)
                 .arg(useCustom)
                 .arg(customValue)
                 .arg(columnCountFrom));
    }
    void clearLayout()
    {
        // Links and entries go before the rows, certificates and streams they refer to.
        for (const char *table : {"CertRowLink", "CertCrit", "CertRow", "Cert", "CertificateStream"})
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    }
};
