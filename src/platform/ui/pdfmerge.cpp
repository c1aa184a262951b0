#include "pdfmerge.h"
#include "platform/os/datafileguard.h"
#include "platform/os/systemlibrary.h"
#include "platform/os/wholefile.h"
#include "qpdflibrary.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <memory>
#include <qpdf/qpdf-c.h>
#include <vector>

namespace ui {

namespace {

// qpdf's functions the join calls, through its C interface: the library is loaded by name
// at the first join, not before the program's start.
struct Qpdf
{
    decltype(&::qpdf_init) init = nullptr;
    decltype(&::qpdf_cleanup) cleanup = nullptr;
    decltype(&::qpdf_silence_errors) silence_errors = nullptr;
    decltype(&::qpdf_set_suppress_warnings) set_suppress_warnings = nullptr;
    decltype(&::qpdf_empty_pdf) empty_pdf = nullptr;
    decltype(&::qpdf_read) read = nullptr;
    decltype(&::qpdf_get_num_pages) get_num_pages = nullptr;
    decltype(&::qpdf_get_page_n) get_page_n = nullptr;
    decltype(&::qpdf_add_page) add_page = nullptr;
    decltype(&::qpdf_has_error) has_error = nullptr;
    decltype(&::qpdf_init_write) init_write = nullptr;
    decltype(&::qpdf_write) write = nullptr;
};

Qpdf &qpdfCalls()
{
    static Qpdf functions;
    return functions;
}

os::SystemLibrary &qpdfLibrary()
{
    using L = os::SystemLibrary;
    Qpdf &q = qpdfCalls();
    static L library(
        OVIXIAN_QPDF_LIBRARY,
        {L::function("qpdf_init", q.init), L::function("qpdf_cleanup", q.cleanup),
         L::function("qpdf_silence_errors", q.silence_errors),
         L::function("qpdf_set_suppress_warnings", q.set_suppress_warnings),
         L::function("qpdf_empty_pdf", q.empty_pdf), L::function("qpdf_read", q.read),
         L::function("qpdf_get_num_pages", q.get_num_pages),
         L::function("qpdf_get_page_n", q.get_page_n), L::function("qpdf_add_page", q.add_page),
         L::function("qpdf_has_error", q.has_error), L::function("qpdf_init_write", q.init_write),
         L::function("qpdf_write", q.write)});
    return library;
}

// One document of qpdf's, quiet (its errors are looked at, not written out), cleaned up
// when it goes.
class Document
{
public:
    explicit Document(const Qpdf &q)
        : m_q(q)
        , m_data(q.init())
    {
        m_q.silence_errors(m_data);
        m_q.set_suppress_warnings(m_data, QPDF_TRUE);
    }
    ~Document() { m_q.cleanup(&m_data); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    qpdf_data data() const { return m_data; }
    bool failed(QPDF_ERROR_CODE code) const
    {
        return (code & QPDF_ERRORS) != 0 || m_q.has_error(m_data);
    }

private:
    const Qpdf &m_q;
    qpdf_data m_data;
};

} // namespace

os::SystemLibrary &PdfLibrary()
{
    return qpdfLibrary();
}

QString PdfLibraryFailure()
{
    os::SystemLibrary &library = qpdfLibrary();
    if (library.failure().isEmpty())
        return {};
    return QStringLiteral("PDF files cannot be joined: the library that joins them (%1) could "
                          "not be loaded.\r\n%2")
        .arg(QString::fromLocal8Bit(library.file()), library.failure());
}

bool MergePdfFiles(const QStringList &inputs, const QString &output)
{
    try {
        if (!qpdfLibrary().load())
            return false;
        const Qpdf &q = qpdfCalls();
        Document merged(q);
        if (merged.failed(q.empty_pdf(merged.data())))
            return false;
        // The files read stay open until the whole is written: their pages' contents are
        // copied from them then.
        std::vector<std::unique_ptr<Document>> read;
        for (const QString &input : inputs) {
            const Document &pdf = *read.emplace_back(std::make_unique<Document>(q));
            const QByteArray name = QFile::encodeName(os::checkedPath(input));
            if (pdf.failed(q.read(pdf.data(), name.constData(), nullptr)))
                return false;
            const int pages = q.get_num_pages(pdf.data());
            if (pages < 0 || pdf.failed(0))
                return false;
            for (int p = 0; p < pages; ++p) {
                const qpdf_oh page = q.get_page_n(pdf.data(), size_t(p));
                if (pdf.failed(0) ||
                    merged.failed(q.add_page(merged.data(), pdf.data(), page, QPDF_FALSE)))
                    return false;
            }
        }
        // Written beside the output and put at its name once whole and synced.
        const QString partial = os::partialNameFor(output);
        const QByteArray partialName = QFile::encodeName(os::checkedPath(partial));
        if (merged.failed(q.init_write(merged.data(), partialName.constData())) ||
            merged.failed(q.write(merged.data()))) {
            QFile::remove(partial);
            return false;
        }
        return os::placeWholeFile(partial, output);
    } catch (const std::exception &) {
        return false;
    }
}

QThread *MergePdfFilesAside(const QStringList &inputs, const QString &output, QObject *context,
                            std::function<void(bool)> done)
{
    auto merged = std::make_shared<std::atomic_bool>(false);
    QThread *thread =
        QThread::create([inputs, output, merged] { *merged = MergePdfFiles(inputs, output); });
    // Both queued to the caller's thread, the result first.
    QObject::connect(thread, &QThread::finished, context,
                     [merged, done = std::move(done)] { done(*merged); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace ui
