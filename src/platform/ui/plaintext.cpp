#include "plaintext.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace ui {

namespace {

// Every tip Qt shows, whatever asks for it, is shown by one label of its own, a tool-tip
// window; the label is made afresh when no tip shows, and a tip asked for while one shows
// is given to the label showing. Made plain as it is made, before Qt gives it its first
// text, it shows every text as written. A web page's tips are the page's own text (the
// title of an element), given to the view as written: shown as written too.
class TipsAsWritten : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto *label = qobject_cast<QLabel *>(watched);
            if (label && label->windowType() == Qt::ToolTip)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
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
