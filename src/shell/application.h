#pragma once

#include <QApplication>

namespace shell {

// The program's application object. Every event reaches its window through
// notify(): an error that a handler let go ends there with the unexpected-error
// box (its number and description) instead of ending the program, and the
// event loop goes on. Handlers that write keep their own traps: a transaction
// still open when the error left it has been rolled back before the box shows.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// The unexpected-error box for the error being handled (call inside a catch
// block): "An unexpected error occurred (<number>): <description>", critical,
// titled "Something went wrong". A box that cannot show is let go.
void ShowUnexpectedError();

} // namespace shell
