#include "buttons.h"

#include "form.h"

#include <QApplication>
#include <QHash>
#include <QPushButton>

namespace ui {

QPushButton *namedButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QPushButton *pictureButton(QStyle::StandardPixmap picture, const QString &name, const QString &tip,
                           QWidget *parent)
{
    QPushButton *button = namedButton(QString(), name, parent);
    button->setIcon(standardIcon(picture));
    button->setToolTip(tip);
    button->setAccessibleName(tip); // a screen reader names the picture
    return button;
}

QWidget *keyWindowOf(QWidget *widget)
{
    QWidget *window = widget;
    while (window && !window->isWindow() && !qobject_cast<Form *>(window))
        window = window->parentWidget();
    return window;
}

QPushButton *defaultButtonOf(QWidget *widget)
{
    QWidget *window = keyWindowOf(widget);
    if (!window)
        return nullptr;
    if (auto *form = qobject_cast<Form *>(window); form && form->defaultButton()) {
        QPushButton *button = form->defaultButton();
        return button->isVisibleTo(window) && button->isEnabled() ? button : nullptr;
    }
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->isDefault() && keyWindowOf(button) == window && button->isVisibleTo(window) &&
            button->isEnabled())
            return button;
    return nullptr;
}

QIcon standardIcon(QStyle::StandardPixmap picture)
{
    static QHash<int, QIcon> read;
    auto it = read.constFind(int(picture));
    if (it == read.constEnd())
        it = read.insert(int(picture), QApplication::style()->standardIcon(picture));
    return *it;
}

} // namespace ui
