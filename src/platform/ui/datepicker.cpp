#include "datepicker.h"

#include "buttons.h"
#include "dialogs.h"
#include "platform/vb/convert.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

namespace ui {

namespace {

// The date edit of a picker showing a date alone. Its sections take keys one by one, which
// turns a whole date typed over them ("31-Feb-2027", "15-Mar-2027") into some other date.
// So the keys typed are kept as well, and when the edit is left (or Enter pressed) a typed
// text with a separator between its parts is read as a whole date: a date is shown as
// typed; one that is not a date is told, naming what was typed, and the date shown before
// the typing is put back. Keys into a single section (digits, a month's letters) stay as
// the sections take them.
class TypedDateEdit : public QDateTimeEdit
{
public:
    using QDateTimeEdit::QDateTimeEdit;

    // A date picked on the calendar replaces what was typed before it.
    void forgetTyped() { m_typed.clear(); }

    // Reads what was typed as leaving the edit does; false when it was no date (told, when
    // `tell`, and the date before it put back).
    bool takeTyped(bool tell = true)
    {
        const QString typed = m_typed.trimmed();
        m_typed.clear();
        if ((displayedSections() & TimeSections_Mask) || !wholeDate(typed))
            return true;
        if (const QDate date = readTyped(typed); date.isValid()) {
            setDate(date);
            return true;
        }
        setDateTime(m_before);
        if (tell)
            Dialogs::msgBox(
                QStringLiteral("\"") + typed +
                    QStringLiteral("\" is not a date. The date shown before it is kept."),
                vbExclamation, QStringLiteral("Oops!"));
        return false;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // What was refused is not the window's to take: Enter presses nothing more.
            if (!takeTyped()) {
                event->accept();
                return;
            }
        } else if (key == Qt::Key_Escape) {
            m_typed.clear();
        } else if (key == Qt::Key_Backspace) {
            m_typed.chop(1);
        } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                   !event->text().isEmpty() && event->text().at(0).isPrint()) {
            if (m_typed.isEmpty())
                m_before = dateTime();
            m_typed += event->text();
        }
        QDateTimeEdit::keyPressEvent(event);
    }

    // Typing stays pending while a menu or the calendar is open and while another program has
    // the front (the focus comes back to the same keys).
    static bool staysPending(const QFocusEvent *event)
    {
        return event->reason() == Qt::PopupFocusReason ||
               event->reason() == Qt::ActiveWindowFocusReason;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        if (!staysPending(event))
            m_typed.clear();
        QDateTimeEdit::focusInEvent(event);
    }

    // A window that goes with typing pending (hidden or closed before the focus moves) reads
    // it all the same, one that is not a date put back without a box.
    void hideEvent(QHideEvent *event) override
    {
        takeTyped(false);
        QDateTimeEdit::hideEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QDateTimeEdit::focusOutEvent(event);
        if (staysPending(event))
            return;
        takeTyped(isVisible());
    }

private:
    static bool wholeDate(const QString &typed)
    {
        static const QRegularExpression parts(QStringLiteral("\\w[^\\w]+\\w"));
        return typed.contains(parts);
    }

    // The program's reading of a typed date (two-digit years in its window), else the form
    // the picker shows; a time alone is not a date.
    QDate readTyped(const QString &typed) const
    {
        if (vb::IsDate(typed)) {
            const QDateTime when = vb::CDate(typed);
            return when.time() == QTime(0, 0) ? when.date() : QDate();
        }
        if (!displayFormat().contains(QLatin1String("yyyy")))
            return {};
        return locale().toDate(typed, displayFormat());
    }

    QString m_typed;
    QDateTime m_before;
};

} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_edit(new TypedDateEdit(QDate::currentDate(), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_check->setVisible(false);
    m_check->setChecked(true);
    m_edit->setCalendarPopup(true);
    auto *typed = static_cast<TypedDateEdit *>(m_edit);
    connect(m_edit->calendarWidget(), &QCalendarWidget::clicked, this,
            [typed] { typed->forgetTyped(); });
    connect(m_edit->calendarWidget(), &QCalendarWidget::activated, this,
            [typed] { typed->forgetTyped(); });
    m_edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setFocusProxy(m_edit);
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, &DatePicker::change);
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        m_edit->setEnabled(on);
        emit change();
    });
}

QString DatePicker::toQtFormat(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            const bool twice = i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t');
            out += twice ? QStringLiteral("AP") : QStringLiteral("A");
            if (twice)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool DatePicker::takeTypingIn(QWidget *window)
{
    QList<QPointer<DatePicker>> pickers;
    for (DatePicker *picker : window->findChildren<DatePicker *>())
        if (keyWindowOf(picker) == keyWindowOf(window))
            pickers << picker;
    // A box told lets events through: a picker gone meanwhile is passed over.
    for (const QPointer<DatePicker> &picker : std::as_const(pickers))
        if (picker && !static_cast<TypedDateEdit *>(picker->m_edit)->takeTyped())
            return false;
    return true;
}

void DatePicker::setCaption(const QString &caption)
{
    m_edit->setAccessibleName(caption);
    m_check->setAccessibleName(caption);
}

void DatePicker::setCustomFormat(const QString &format)
{
    m_format = format;
    m_edit->setDisplayFormat(toQtFormat(format));
}

void DatePicker::setCheckBox(bool shown)
{
    m_hasCheckBox = shown;
    m_check->setVisible(shown);
    if (!shown)
        m_check->setChecked(true);
}

QVariant DatePicker::value() const
{
    if (isEmpty())
        return QVariant();
    if (m_edit->displayedSections() & QDateTimeEdit::TimeSections_Mask)
        return m_edit->dateTime();
    return m_edit->date();
}

void DatePicker::setValue(const QVariant &value)
{
    QDateTime when;
    if (value.metaType().id() == QMetaType::QTime)
        when = QDateTime(QDate(1899, 12, 30), value.toTime());
    else if (value.metaType().id() == QMetaType::QDate)
        when = QDateTime(value.toDate(), QTime(0, 0));
    else
        when = value.toDateTime();
    if (value.isNull() || !when.isValid()) {
        if (m_hasCheckBox)
            m_check->setChecked(false);
        return;
    }
    m_edit->setDateTime(when);
    m_check->setChecked(true);
}

QDate DatePicker::date() const
{
    return m_edit->date();
}

bool DatePicker::isEmpty() const
{
    return m_hasCheckBox && !m_check->isChecked();
}

} // namespace ui
