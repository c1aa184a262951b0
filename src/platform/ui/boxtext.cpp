#include "boxtext.h"

#include <QPlainTextEdit>
#include <QTextCursor>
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

void setMaxLength(QPlainTextEdit *box, int length)
{
    const bool connected = box->property("maxLength").isValid();
    box->setProperty("maxLength", length);
    if (connected)
        return;
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        const int limit = box->property("maxLength").toInt();
        const int excess = int(box->document()->characterCount() - 1) - limit;
        if (limit < 0 || excess <= 0)
            return;
        // The characters just entered stand before the cursor: those past the limit
        // go. Text put in by code leaves the cursor at the start: its end goes.
        QTextCursor cut = box->textCursor();
        const int at = cut.position();
        if (at >= excess) {
            cut.setPosition(at - excess);
            cut.setPosition(at, QTextCursor::KeepAnchor);
        } else {
            cut.movePosition(QTextCursor::End);
            cut.setPosition(limit, QTextCursor::KeepAnchor);
        }
        cut.removeSelectedText();
    });
}

void markNotSavedAsText(std::initializer_list<QWidget *> boxes)
{
    for (QWidget *box : boxes)
        box->setProperty(NotSavedAsTextProperty, true);
}

} // namespace ui
