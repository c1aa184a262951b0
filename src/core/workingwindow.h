#pragma once

class QLabel;
class QPixmap;
class QWidget;

namespace ui {
class Form;
}

// What every working window does when it loads: it stands in the middle of the
// main window and shows the centre's logo as the class search window shows it.
namespace core {

// Centres the window in the main window's area: left = (area width - own width) / 2,
// top likewise (never above or left of the area). A window that is loaded but not
// shown yet is placed once it shows. A window that stands on its own is centred on
// the main window likewise, on the screen. Nothing while there is no main window.
// raiseTwips lifts the window that much above the middle (never above the area).
void PlaceOnMainWindow(ui::Form *form, int raiseTwips = 0);

// The label in which a working window shows the centre's logo: named "Image1",
// 95 x 95 pixels, the picture in its middle.
QLabel *NewLogoLabel(QWidget *parent);

// Shows the picture in a logo label: one larger than the label scaled down to fit it
// whole, its proportions kept. A label left without a picture is hidden.
void ShowLogo(QLabel *image, const QPixmap &picture);

// Copies the picture of the class search window's logo ("Image1" of the loaded
// window "Main") into the label, scaled to fit it; the label keeps what it had
// when that window is not loaded or shows no picture. A label left without a
// picture is hidden.
void ShowClassSearchLogo(QLabel *image);

} // namespace core
