#include "platform/ui/events.h"

#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

int writesOpen = 0;
int probeWrites()
{
    return writesOpen;
}

} // namespace

// The program's own ways of letting the queue run between pieces of work let nothing run
// while a write holds the data file; the engine's answering from inside its own work still
// runs what is queued.
TEST(Events, NothingQueuedRunsWhileAWriteHoldsTheFile)
{
    ui::setTransactionProbe(&probeWrites);
    const auto restore = qScopeGuard([] {
        ui::setTransactionProbe(nullptr);
        writesOpen = 0;
    });
    QWidget shown;
    shown.show();
    const struct
    {
        const char *way;
        std::function<void()> letThrough;
        bool heldInWrite;
    } ways[] = {
        {"doEvents", [] { ui::doEvents(); }, true},
        {"doEvents for a while", [] { ui::doEvents(5); }, true},
        {"answering while working", [] { ui::answerWhileWorking(); }, true},
        {"answering until on screen", [&shown] { ui::answerUntilOnScreen(&shown); }, true},
        {"the engine's answering", [] { ui::answerInsideEngineWork(); }, false},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        for (const int open : {0, 2}) {
            writesOpen = open;
            QObject queue;
            bool ran = false;
            QTimer::singleShot(0, &queue, [&ran] { ran = true; });
            way.letThrough();
            EXPECT_EQ(ran, open == 0 || !way.heldInWrite) << "writes open: " << open;
        }
    }
}
