#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace ui {

// A simple combo: an edit line over a list that is always open. The list is kept
// sorted (without regard to case); as the user types, the list scrolls to and
// marks the first item that begins with the text, while the typed text stays as
// typed; that marked item is the choice (a text no item begins marks none). Choosing an item puts
// its text into the line. Enter in the line or the list presses the window's default button. Each
// item carries a number beside its text (its item data).
class SimpleCombo : public QWidget
{
    Q_OBJECT
public:
    explicit SimpleCombo(QWidget *parent = nullptr);

    // Adds an item in its sorted place and gives its index.
    int addItem(const QString &text, long data = 0);
    // Adds many items and sorts the list once (a long list fills in one pass).
    void addItems(const QList<QPair<QString, long>> &items);
    void clear();
    int count() const;
    QString list(int index) const;
    // Another text for an item, which takes its sorted place.
    void setItemText(int index, const QString &text);
    long itemData(int index) const;
    void setItemData(int index, long data);

    QString text() const;
    void setText(const QString &text);
    // The item whose text equals the line's text (without regard to case), or -1.
    int listIndex() const;
    // Selects an item and puts its text into the line; -1 clears both.
    void setListIndex(int index);
    // The item the user has chosen: the marked item while the line's text begins it
    // (typed or chosen), else the item whose text equals the line's text (the first
    // of equal texts); -1 when the text chooses nothing.
    int chosenIndex() const;
    // Marks the first item that begins with the line's text, as typing it does (items added
    // since it was typed).
    void followText();

    // Names the line and the list for a screen reader, which reaches them and not the
    // combo: the caption beside the combo as it shows (ui::boxLabel gives it).
    void setCaption(const QString &caption);

    QLineEdit *lineEdit() const { return m_edit; }
    QListWidget *listWidget() const { return m_list; }

signals:
    // The text changed, by typing or by code.
    void change();
    // An item was chosen in the list.
    void click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow(const QString &typed);
    // Keeps the widest text the list has held since it was last cleared, the one its items'
    // size is laid out for.
    void measure(const QString &text);

    QLineEdit *m_edit;
    QListWidget *m_list;
    bool m_choosing = false;
    QString m_widest;
    qsizetype m_widestWidth = 0;
};

} // namespace ui
