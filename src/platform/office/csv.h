#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Separated data files as form letters read them: UTF-8 text, a header line of
// field names, one record a line. The separator is a comma unless one is given
// (the mail-merge data files use ";").
namespace office {

// A value as one field of a line: as it stands, or between double quotes (inner
// quotes doubled) when it holds the separator, a quote or a line break.
QString CsvField(const QString &value, QChar separator = QLatin1Char(','));
// The fields joined by the separator, each written by CsvField.
QString CsvLine(const QStringList &values, QChar separator = QLatin1Char(','));

// The lines of a data file: the header's field names and the records.
struct MergeData
{
    QStringList fields;
    QList<QStringList> records;
    // The record's value of a field, found without regard to case and with a blank
    // and an underscore taken as the same ("Parents_Name" finds "Parents Name");
    // empty when the field or the value is missing.
    QString value(int record, const QString &field) const;
};

// Reads quoted fields (with commas, doubled quotes and line breaks inside them) and
// lines ended by CR LF or LF; a leading byte-order mark is skipped. An empty line
// is an empty record.
MergeData ParseCsv(const QByteArray &utf8, QChar separator = QLatin1Char(','));
// Reads a data file; a file that cannot be read raises vb::Error 53 (missing) or
// vb::FileNotRead (75, named with the system's reason), the open data file vb::Error 70
// (os::refuseOpenDataFile) before it is opened.
MergeData ReadCsvFile(const QString &path, QChar separator = QLatin1Char(','));

// The separator of a data file by its header line: ";" when the line holds one
// outside quotes, else ",".
QChar HeaderSeparator(const QByteArray &utf8);
// Reads a data file with the separator of its header line.
MergeData ReadDataFile(const QString &path);

} // namespace office
