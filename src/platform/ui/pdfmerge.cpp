#include "pdfmerge.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"

// qpdf's own smart pointers are not used: its headers without their transition notes.
#define POINTERHOLDER_TRANSITION 4

#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <list>
#include <memory>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace ui {

namespace {

// Where the writer's bytes go: the output, replaced only once it is whole.
class SaveFileSink : public Pipeline
{
public:
    explicit SaveFileSink(QSaveFile &file)
        : Pipeline("output", nullptr)
        , m_file(file)
    {}
    void write(unsigned char const *data, size_t len) override
    {
        if (m_file.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
            throw std::runtime_error("the output cannot be written");
    }
    void finish() override {}

private:
    QSaveFile &m_file;
};

} // namespace

bool MergePdfFiles(const QStringList &inputs, const QString &output)
{
    try {
        QPDF merged;
        merged.setSuppressWarnings(true);
        merged.emptyPDF();
        QPDFPageDocumentHelper pages(merged);
        // The files read stay open until the whole is written: their pages' contents are
        // copied from them then.
        std::list<std::unique_ptr<QPDF>> read;
        for (const QString &input : inputs) {
            QPDF &pdf = *read.emplace_back(std::make_unique<QPDF>());
            pdf.setSuppressWarnings(true);
            pdf.processFile(QFile::encodeName(os::checkedPath(input)).constData());
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
                pages.addPage(page, false);
        }
        QSaveFile file(os::checkedPath(output));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        SaveFileSink sink(file);
        QPDFWriter writer(merged);
        writer.setOutputPipeline(&sink);
        writer.write();
        return os::commitWhole(file) && os::syncFolderOf(output);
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
