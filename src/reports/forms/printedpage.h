#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

// The fixed one-page forms (receipt, details form, confirmation slip): controls
// placed in twips on a white client area of the page's size, texts in the page
// font, and printing of the client area as drawn with the buttons hidden.
namespace printedpage {

// The page's font family: Tahoma where installed, else the system's sans font.
QFont font(double points, bool bold = false, bool underline = false);

// Makes the widget the page: white, fixed to the client size in twips.
void makePage(QWidget *page, int widthTwips, int heightTwips);
void place(QWidget *w, int left, int top, int width, int height);

// A plain-text label (data-file text never renders as markup) at its twips box.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              int width, int height, double points, bool bold = false, bool centred = false);
void setRed(QLabel *l);
void setUnderline(QLabel *l);
// A push button of the page, in Tahoma 8.25 pt.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top,
                    int width, int height);

// Sizes the label showing a picture to fit the space (in the label's parent), its
// proportions kept, shrunk only, and centres it there. The label scales its picture.
void fitPicture(QLabel *picture, const QRect &space);

// A centre setting as text; empty for Null. Raises what the settings raise.
QString setting(int id);

// The centre's letterhead: its name, the address line (address, city, state and
// postcode, then eleven blanks, "ABN: " and the ABN) and the telephone line
// ("Phone: ", the phone, eighteen blanks, the web site). A setting that cannot be
// read leaves its label as it was.
void fillLetterhead(QLabel *name, QLabel *address, QLabel *phone);

// Hides the widgets, prints the page on the default printer and shows them again,
// also when printing fails; the error is passed on. A PDF file asked for is proposed
// under the title (the page's caption when empty).
void print(QWidget *page, const QList<QWidget *> &hidden, const QString &title = {});
// print, a failure told in a box: the default printer not contacted, or the error's
// description and number.
void printOrTell(QWidget *page, const QList<QWidget *> &hidden);

// A label whose "text" property, when written, tells its change (textChanged), so
// the page can copy it elsewhere as it is filled by name.
class CaptionLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setCaption NOTIFY textChanged)
public:
    using QLabel::QLabel;
    void setCaption(const QString &text);
signals:
    void textChanged(const QString &text);
};

// The stamp "DUPLICATE": outlined red capitals tilted slightly upwards, stretched
// to the box. Only the outlines are drawn: laid under the page's texts on the white
// page, it leaves them readable.
class DuplicateStamp : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A drawn outline: a rectangle in its box, or a horizontal line through its
// middle; in the pen's style (solid, dotted, dash-dot). Takes no mouse clicks.
class Shape : public QWidget
{
    Q_OBJECT
public:
    Shape(QWidget *parent, const char *name, Qt::PenStyle style, bool line = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::PenStyle m_style;
    bool m_line;
};

// The Code 39 bar widths of the text (its own start and stop asterisks included):
// per character nine elements, bar and space alternating from a bar, each 1 (narrow)
// or 3 (wide), and a narrow space between characters. Characters Code 39 cannot
// carry are left out.
QList<int> code39Widths(const QString &text);

// A box that keeps its text ("*", ID, "*") and draws it as Code 39 bars filling it.
class BarcodeBox : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace printedpage
