#pragma once

#include "linktime.h"

#include <functional>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_vfs;

// The program answers while its thread waits for the file over a slow link.
//
// Every request to a data file or its journal (a read, a write, a sync, a lock, an open, a
// look whether a journal is there, a deletion) goes through a VFS over the one below
// (answeringVfs). A request of the answering thread to a file whose requests cross a slow
// link (LinkTime, from the times of its last requests) is sent from a thread of its own while the
// answering thread calls `answer` every AnswerEveryMs (counted across requests, so that a
// statement of many short requests answers as often as one long request). So do a run of
// requests side by side and a wait for a lock (answerIfDue). A statement of any connection
// begun from inside the answer is refused as locked (answeringDuringRequest): the
// connection whose request is under way is in the middle of a statement, and another one's
// on the same thread could wait for its locks.
namespace jet::detail {

// How often the answering thread answers while its requests are under way.
inline constexpr long long AnswerEveryMs = 50;

// Called on the thread that sets it (the window's) while a request of that thread over a slow
// link is under way; none (empty) by default, and then every request is made on the calling
// thread as it comes.
void setAnswerDuringRequests(std::function<void()> answer);

// Whether this thread runs the answer from inside a request just now.
bool answeringDuringRequest();

// Answers when this is the answering thread, it is not answering already, and the last
// answer is AnswerEveryMs old: from a wait of the answering thread for something else than
// its own request (requests side by side, a lock).
void answerIfDue();
// The same, for a wait of the connection `db` when its reads cross a slow link.
void answerIfDueOver(sqlite3 *db);

// The times of the requests to a file opened through answeringVfs, as this layer took them
// (every request but its syncs; those of its name before it too); nullptr for another file.
const LinkTime *linkTimeOf(sqlite3_file *f);

// A VFS over `below` whose files' requests (and its own: opens, looks, deletions) answer as
// above; made once for each VFS below.
sqlite3_vfs *answeringVfs(sqlite3_vfs *below);

} // namespace jet::detail
