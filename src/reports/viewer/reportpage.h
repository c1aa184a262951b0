#pragma once

#include <QFile>
#include <QString>
#include <QVariant>

namespace reports {

// One HTML report page being written to its file: every line is its text followed
// by CR LF, in UTF-8 after a byte-order mark. The file is created (or emptied) when
// the page opens; a page dropped before close() is deleted, so that a report that
// fails half-way leaves no file behind.
// Errors: 76 when the folder is missing, 75 when the file cannot be written.
class ReportPage
{
public:
    explicit ReportPage(const QString &path);
    ~ReportPage();
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;

    void line(const QString &text);
    // Closes the file; the page is then finished and stays.
    void close();

    QString path() const { return m_file.fileName(); }
    bool isOpen() const { return m_file.isOpen(); }

private:
    void write(const QByteArray &bytes);

    QFile m_file;
};

// A value from the data file as the runtime writes it (numbers, dates and Yes/No as
// text, Null as nothing), HTML-escaped for the page.
QString Html(const QVariant &value);

// A local file (a logo, a picture) as a page addresses it: its file URL, every
// character that a URL or an attribute could misread encoded, to be written between
// double quotes (src="...").
QString FileUrl(const QString &localPath);

} // namespace reports
