/*
 * Holds what the printed forms share: laying out a page in twips, filling its letterhead, printing
 * it without its buttons, and the widgets that paint themselves. A form calls makePage first, then
 * places its children with label, button and place, which convert twips to pixels. print hides the
 * given widgets, prints and shows them again, and throws on failure; printOrTell wraps it and
 * turns the failure into a message. The bar code goes from text to a list of widths in
 * code39Widths, which BarcodeBox stretches over its box.
 */
#include "printedpage.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/imageprocessor.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printers.h"
#include "platform/ui/twips.h"
#include "platform/vb/error.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace printedpage {

// The family is looked up once and kept for the whole run. Qt's font database needs the
// application object, so the first call must come after that is made.
QFont font(double points, bool bold, bool underline)
{
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                                      ? QStringLiteral("Tahoma")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    // The substitute is wider than the page's own font: drawn narrower, its texts
    // take about the room the page gives them.
    if (family != QLatin1String("Tahoma"))
        f.setStretch(82);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// The palette passes down to the children, so labels write black on white whatever the desktop's
// colours are, on screen and on paper. The fixed size keeps the user from resizing the page away
// from its layout.
void makePage(QWidget *page, int widthTwips, int heightTwips)
{
    page->setAutoFillBackground(true);
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    page->setPalette(white);
    page->setFixedSize(ui::twipsToPixels(widthTwips), ui::twipsToPixels(heightTwips));
}

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                   ui::twipsToPixels(height));
}

// A box 255 twips high is 17 pixels at 96 dpi, while a 12-point line of Tahoma takes about 19; the
// height is raised for such cases. A null name leaves the object name unset.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              int width, int height, double points, bool bold, bool centred)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    // Keeps a "<" in a name or setting from being read as markup, and keeps runs of blanks, which
    // fillLetterhead uses as spacing.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(points, bold));
    l->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    place(l, left, top, width, height);
    // A box lower than a line of its font keeps the line whole (its descenders).
    l->resize(l->width(), qMax(l->height(), l->fontMetrics().height()));
    return l;
}

void setRed(QLabel *l)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
    l->setPalette(p);
}

void setUnderline(QLabel *l)
{
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top,
                    int width, int height)
{
    QPushButton *b = ui::namedButton(caption, QLatin1String(name), parent);
    b->setFont(font(8.25));
    place(b, left, top, width, height);
    // Never smaller than its caption and frame need in the style shown.
    b->ensurePolished();
    // A wider button keeps its right edge, so it stays on the page.
    const QRect designed = b->geometry();
    // At 15 twips to the pixel, a button designed at 696 and 57 wide ends at 753. If its caption
    // needs 75, it moves to 753 - 75 = 678. Extra height goes downwards.
    b->resize(designed.size().expandedTo(b->minimumSizeHint()));
    b->move(designed.right() + 1 - b->width(), designed.top());
    return b;
}

// The picture must already be loaded, since its own size is the starting point. If the resizing
// throws before it has set a new size, the picture is centred at its own size, even where that is
// larger than the space. A 120 by 40 picture in a space of 120 by 81 goes qRound(20.5) = 21 pixels
// down.
void fitPicture(QLabel *picture, const QRect &space)
{
    picture->setScaledContents(true);
    const QSize own = picture->pixmap().size();
    picture->resize(own);
    int width = own.width(), height = own.height();
    try {
        ImageProcessor fit;
        fit.ResizePicture(space.width(), space.height(), picture, width, height);
    } catch (...) {
    }
    picture->setGeometry(space.left() + qRound((space.width() - width) / 2.0),
                         space.top() + qRound((space.height() - height) / 2.0), width, height);
}

// An exception from the settings passes through to the caller, so callers guard the call
// themselves.
QString setting(int id)
{
    const QVariant v = Global::CentreSettings().Settings(id);
    return v.isNull() ? QString() : v.toString();
}

namespace {

template <typename F> void ignoringErrors(F &&step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

// Each text is put together in full before its setText, so one setting that throws leaves that
// whole label as it was, and the other two are still filled.
void fillLetterhead(QLabel *name, QLabel *address, QLabel *phone)
{
    using namespace CentreSettingIds;
    ignoringErrors([&] { name->setText(setting(CentreName)); });
    ignoringErrors([&] {
        address->setText(setting(Address) + QLatin1Char(' ') + setting(City) + QLatin1Char(' ') +
                         setting(State) + QLatin1Char(' ') + setting(Postcode) +
                         QStringLiteral("           ABN: ") + setting(ABN));
    });
    ignoringErrors([&] {
        phone->setText(QStringLiteral("Phone: ") + setting(Phone) + QString(18, QLatin1Char(' ')) +
                       setting(Website));
    });
}

void print(QWidget *page, const QList<QWidget *> &hidden, const QString &title)
{
    QList<QWidget *> shown;
    for (QWidget *w : hidden) {
        // isVisibleTo asks whether the widget would show if the page did, so this also works for a
        // page not on screen. Widgets that were hidden already are not noted and so stay hidden
        // afterwards.
        if (w && w->isVisibleTo(page)) {
            shown << w;
            w->hide();
        }
    }
    try {
        ui::Printers::printWidget(page, ui::Printers::defaultName(), title);
    } catch (...) {
        for (QWidget *w : shown)
            w->show();
        // Passes on the same exception once the widgets are back, so the caller can still read its
        // number and description.
        throw;
    }
    for (QWidget *w : shown)
        w->show();
}

void printOrTell(QWidget *page, const QList<QWidget *> &hidden)
{
    try {
        print(page, hidden);
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(
            error.number == vb::err::PrinterError
                ? QStringLiteral("The default printer could not be contacted. This may be due "
                                 "to a network printer or other problem.")
                : error.description + QStringLiteral(" (Err#") + QString::number(error.number) +
                      QLatin1Char(')'),
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void CaptionLabel::setCaption(const QString &text)
{
    // An unchanged text sends no signal. The signal goes out after the text is set, so a handler
    // that reads the label finds the new one.
    if (text == QLabel::text())
        return;
    setText(text);
    emit textChanged(text);
}

void DuplicateStamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setFamily(printedpage::font(10).family());
    f.setBold(true);
    // The size only sets how finely the outline is shaped, as the word is stretched to the box
    // afterwards.
    f.setPointSize(72);
    QPainterPath word;
    word.addText(0, 0, f, QStringLiteral("DUPLICATE"));
    QTransform tilt;
    tilt.rotate(-8); // rising to the right
    word = tilt.map(word);
    const QRectF from = word.boundingRect();
    const QRectF to = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Also keeps the divisions below from dividing by zero, for a font without outlines or a box
    // of 8 pixels or less.
    if (from.isEmpty() || to.isEmpty())
        return;
    QTransform stretch;
    // The step written last is applied first: the word moves to the origin, is scaled, then moves
    // into the box. A word 702 wide in a stamp of 359 is scaled by (359 - 8) / 702 = 0.5.
    stretch.translate(to.left(), to.top());
    stretch.scale(to.width() / from.width(), to.height() / from.height());
    stretch.translate(-from.left(), -from.top());
    p.setPen(QPen(QColor(0xFF, 0, 0), 1.5));
    p.setBrush(Qt::NoBrush);
    // The path is transformed, not the painter, so the pen keeps its width of 1.5 however far the
    // word is stretched.
    p.drawPath(stretch.map(word));
}

Shape::Shape(QWidget *parent, const char *name, Qt::PenStyle style, bool line)
    : QWidget(parent)
    , m_style(style)
    , m_line(line)
{
    setObjectName(QLatin1String(name));
    // Clicks go through to whatever lies beneath the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, m_style));
    // The - 1 below is needed because a one-pixel outline is drawn one pixel past the rectangle's
    // right and lower edges and would be cut off there.
    if (m_line)
        p.drawLine(0, height() / 2, width(), height() / 2);
    else
        p.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// Bar and space widths of each character, from the first bar: 1 marks a wide one.
const QHash<QChar, const char *> &code39Table()
{
    // Built once, at the first call. A pattern must have nine marks, because code39Widths reads
    // nine without checking the length.
    static const QHash<QChar, const char *> table = {
        {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
        {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
        {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
        {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
        {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
        {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
        {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
        {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
        {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
        {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
        {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"}};
    return table;
}

} // namespace

// Bars and spaces take turns, starting with a bar. Nine widths and a gap make ten, so each
// character starts at an even index and even indexes are bars throughout. '1' gives 3 1 1 3 1 1 1
// 1 3, a sum of 15. The start and stop "*" are not added here; the text must bring them.
QList<int> code39Widths(const QString &text)
{
    QList<int> widths;
    for (const QChar c : text) {
        const char *pattern = code39Table().value(c.toUpper(), nullptr);
        // Leaving before the gap is added keeps the turns of bar and space intact when a character
        // has no pattern.
        if (!pattern)
            continue;
        if (!widths.isEmpty())
            widths << 1; // the gap between characters
        for (int i = 0; i < 9; ++i)
            widths << (pattern[i] == '1' ? 3 : 1);
    }
    return widths;
}

void BarcodeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QList<int> widths = code39Widths(text());
    int modules = 0;
    for (int w : widths)
        modules += w;
    // An empty text, or one without a known character, leaves a plain white box.
    if (modules == 0)
        return;
    // A quiet zone of five narrow widths on each side.
    const double module = width() / double(modules + 10);
    // "*12*" has 4 x 15 + 3 = 63 narrow widths, and 73 with the quiet zones. In a box 145 pixels
    // wide one is about 1.99 pixels, so the first bar starts near 9.9. Positions stay fractional,
    // so rounding does not add up along the code.
    double x = 5 * module;
    const double top = height() * 0.1, barHeight = height() * 0.8;
    for (int i = 0; i < widths.size(); ++i) {
        const double w = widths[i] * module;
        if (i % 2 == 0)
            p.fillRect(QRectF(x, top, w, barHeight), Qt::black);
        x += w;
    }
}

} // namespace printedpage
