#include "labels.h"

#include "datepicker.h"
#include "simplecombo.h"

#include <QLabel>

namespace ui {

namespace {

// A buddy's caption as it shows: "&&" is one "&", a lone "&" marks the shortcut key.
QString shownCaption(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

// A label that shows its text as written: a text from the data file holding "<b>" or
// "&amp;" shows those characters, never mark-up.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *headingLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    QFont big = label->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    label->setFont(big);
    return label;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel *boxLabel(const QString &text, QWidget *box, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setBuddy(box);
    if (auto *combo = qobject_cast<SimpleCombo *>(box))
        combo->setCaption(shownCaption(text));
    else if (auto *picker = qobject_cast<DatePicker *>(box))
        picker->setCaption(shownCaption(text));
    return label;
}

} // namespace ui
