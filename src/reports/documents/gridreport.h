#pragma once

#include <QString>

namespace ui {
class FlexGrid;
}

namespace Global {

// Writes the printable page of a grid into a new temporary report file and shows it
// in the report viewer, which deletes the file when it closes: the title as the
// page's title and as a large bold heading, the sub-heading as it stands (it is
// mark-up: a caller escapes any text from the data file in it), then the grid as a
// table over the page's width, one line per cell, each cell centred and its text
// escaped, the heading row grey and bold, columns of width 0 left out of every row;
// then "Printed by" the application's name at the report clock's time. Reading moves
// the grid's current cell, which is left on the last cell read. No hourglass.
// A page that cannot be written raises the error and leaves no file.
void ShowGridAsHtmlReport(const ui::FlexGrid *grid, const QString &title,
                          const QString &subHeading);

} // namespace Global
