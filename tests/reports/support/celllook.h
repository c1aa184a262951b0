#pragma once

// Whether a page whose cells take their look by class looks as it did in the cells' own
// mark-up: the page written back in that mark-up, and both laid out by the web engine.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace ovix::test {

// What a class stands for in a cell's own mark-up: attributes added to the cell's tag
// (after those before the class), and a font the cell's text sits in (none when empty).
struct OwnCellMarkup
{
    QString attributes;
    QString font;
};

// The classes of the report frame: centred and left data cells, heading cells, group
// headers and spacers.
const QHash<QString, OwnCellMarkup> &FrameCellClasses();

// The page with every "<td ... class='k'>text</td>" of a class in `classes` written as
// its own mark-up; `cells` counts them.
QString WrittenBack(const QString &byClass, const QHash<QString, OwnCellMarkup> &classes,
                    int &cells);

// Every cell's place and size, and its text's, as the web engine lays out the page
// written to `path` (in a view 900 by 700): a JSON list, empty when the page did not load.
QString CellPlaces(const QString &html, const QString &path);

// Checks that the page by class, written back in the frame's own mark-up and in that of
// the page's own classes (more than `moreCells` cells, `ownCell` among them, no class
// left), is laid out cell for cell as it, both written into `folder`.
void ExpectFrameCellsLookAsTheirOwnMarkUp(const QString &byClass, const QString &ownCell,
                                          int moreCells, const QString &folder,
                                          const QHash<QString, OwnCellMarkup> &pageClasses = {});

// A page of a look test: its title, a cell of the old mark-up that the page written back
// holds, and how many cells it has at least.
struct PageLook
{
    QString title;
    QString ownCell;
    int cells;
};

// ExpectFrameCellsLookAsTheirOwnMarkUp of each page, its text as `text` writes it for its
// title.
void ExpectPagesLookAsTheirOwnMarkUp(const QList<PageLook> &pages,
                                     const std::function<QString(const QString &title)> &text,
                                     const QString &folder,
                                     const QHash<QString, OwnCellMarkup> &pageClasses = {});

} // namespace ovix::test
