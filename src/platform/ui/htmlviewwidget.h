#pragma once

#include <QUrl>
#include <QWidget>

namespace ui {

// What both sides of an HTML view are: HtmlView (htmlview.h) and the engine's view in the
// module (htmlengine/), whose signals HtmlView relays as its own. Declared once here, so
// that the two cannot drift apart.
class HtmlViewWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void titleChanged(const QString &title);
    void urlChanged(const QUrl &url);
    void busyChanged(bool busy);
    void loadFinished(bool ok);
    void printFinished(bool ok);
    // The document shows in `count` parts, part `index` (0-based) on show; (0, 1)
    // when it shows whole.
    void partChanged(int index, int count);
    void saveFinished(bool ok);
};

} // namespace ui
