#include "boxtext.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>

#include <utility>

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

namespace {

// The limit the box has of its own, kept while a longer stored value has raised it.
constexpr char OwnLimitProperty[] = "ownMaxLength";

// The limit to give a box about to show text: text's length when it is longer than the
// box's own limit, else the own limit (put back); -1 for no limit at all.
int limitFor(QWidget *box, int current, const QString &text)
{
    const QVariant kept = box->property(OwnLimitProperty);
    const int own = kept.isValid() ? kept.toInt() : current;
    if (own >= 0 && text.size() > own) {
        box->setProperty(OwnLimitProperty, own);
        return int(text.size());
    }
    box->setProperty(OwnLimitProperty, QVariant());
    return own;
}

} // namespace

void showStoredText(QWidget *box, const QString &text)
{
    auto *combo = qobject_cast<QComboBox *>(box);
    QLineEdit *line = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(box);
    if (line) {
        // A raised limit is given before the text, a lowered one after it, so that
        // neither the text shown before nor the one put in is cut on the way.
        const int limit = limitFor(line, line->maxLength(), text);
        if (limit > line->maxLength())
            line->setMaxLength(limit);
        if (combo)
            combo->setCurrentText(text);
        else
            line->setText(text);
        if (limit < line->maxLength())
            line->setMaxLength(limit);
    } else if (combo) {
        combo->setCurrentText(text); // a fixed list: the item of that text
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        const QVariant limit = plain->property("maxLength");
        if (limit.isValid())
            setMaxLength(plain, limitFor(plain, limit.toInt(), text));
        plain->setPlainText(text);
    } else {
        setBoxText(box, text);
    }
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

namespace {

// Watches a box that offers a suggestion: the left press of the click that gave it the
// focus is not passed on while the box's whole text is selected (the suggestion just put
// in), so the selection stays for the typing. Any other press, key or loss of focus ends
// the watch until the box gets the focus by a click again.
class SuggestionClick : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_focusClick = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::MouseButtonPress: {
            const bool focusClick = std::exchange(m_focusClick, false);
            auto *box = static_cast<QLineEdit *>(watched);
            if (focusClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                !box->text().isEmpty() && box->selectedText() == box->text())
                return true;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::FocusOut: m_focusClick = false; break;
        default: break;
        }
        return false;
    }

private:
    bool m_focusClick = false;
};

} // namespace

void offersSuggestion(QLineEdit *box)
{
    box->installEventFilter(new SuggestionClick(box));
}

void suggestText(QLineEdit *box, const QString &text)
{
    box->setText(text);
    box->selectAll();
}

void markNotSavedAsText(std::initializer_list<QWidget *> boxes)
{
    for (QWidget *box : boxes)
        box->setProperty(NotSavedAsTextProperty, true);
}

} // namespace ui
