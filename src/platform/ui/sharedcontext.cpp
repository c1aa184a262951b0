#include "sharedcontext.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <utility>

// Qt's own setter and getter of the application's shared context (exported by Qt GUI, which
// calls them as the application starts, as the web engine does).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

QOpenGLContext *deferred = nullptr;
QOpenGLContext *made = nullptr;

// At the application's end, after the web engine has gone.
void dropMade()
{
    if (qt_gl_global_share_context() == made)
        qt_gl_set_global_share_context(nullptr);
    delete std::exchange(made, nullptr);
}

} // namespace

namespace ui {

void DeferSharedContext()
{
    if (QCoreApplication::instance() || qt_gl_global_share_context())
        return;
    deferred = new QOpenGLContext;
    qt_gl_set_global_share_context(deferred);
}

void MakeSharedContext()
{
    if (!deferred || qt_gl_global_share_context() != deferred)
        return;
    made = new QOpenGLContext;
    made->setFormat(QSurfaceFormat::defaultFormat());
    made->create();
    qt_gl_set_global_share_context(made);
    delete std::exchange(deferred, nullptr);
    qAddPostRoutine(dropMade);
}

} // namespace ui
