#include "boxtext.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace ui {

QString boxText(QWidget *box)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(box))
        return rich->toPlainText();
    return box->property("text").toString();
}

void setBoxText(QWidget *box, const QString &text)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(box))
        rich->setPlainText(text);
    else
        box->setProperty("text", text);
}

} // namespace ui
