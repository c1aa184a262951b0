#include "plaintext.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QWebEngineView>

namespace ui {

namespace {

// Every tip Qt shows is one label of its own, a tool-tip window, made afresh or given the
// next tip's text; every way to a tip begins with a tip event delivered to the control under
// the pointer. The label is given its text format before Qt gives it the text: as written,
// or as mark-up for a web page's tips.
class TipsAsWritten : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType())
            aimAt(static_cast<QWidget *>(watched));
        else if (event->type() == QEvent::Polish && watched->isWidgetType())
            if (auto *label = qobject_cast<QLabel *>(watched);
                label && label->windowType() == Qt::ToolTip) {
                m_label = label;
                label->setTextFormat(m_format);
            }
        return false;
    }

private:
    // The tip about to be asked of `target`: a page view's tips are its own mark-up, every
    // other is shown as written.
    void aimAt(QWidget *target)
    {
        m_format = Qt::PlainText;
        for (QWidget *w = target; w; w = w->parentWidget()) {
            if (qobject_cast<QWebEngineView *>(w)) {
                m_format = Qt::AutoText;
                break;
            }
        }
        if (!m_label || m_label->textFormat() == m_format)
            return;
        if (m_format == Qt::PlainText) {
            m_label->setTextFormat(Qt::PlainText);
        } else {
            // The label showing would take its present text as mark-up: it goes, and the
            // page's tip gets a new one.
            m_label->hide();
        }
    }

    QPointer<QLabel> m_label;
    Qt::TextFormat m_format = Qt::PlainText;
};

QPointer<TipsAsWritten> &installed()
{
    static QPointer<TipsAsWritten> filter;
    return filter;
}

} // namespace

void showTipsAsWritten()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || installed())
        return;
    installed() = new TipsAsWritten(app);
    app->installEventFilter(installed());
}

QString titleAsWritten(const QString &text)
{
    return QString(text).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString shownTitle(const QString &title)
{
    return QString(title).replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
}

QString menuTextAsWritten(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace ui

namespace {
void installTipsFilter()
{
    ui::showTipsAsWritten();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installTipsFilter)
