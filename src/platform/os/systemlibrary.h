#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace os {

// A library of the system's that one thing the user asks for needs (sending mail, reading a
// picture), loaded by its file name when that thing is first asked for, not by the dynamic
// loader before main(): the program's start waits neither for it nor for the libraries it
// brings. The program does not link it; it names each function it calls, and the load takes
// them all or none, so that no call can reach a function that is not there. The load is made
// by whichever thread asks first (the others wait for its answer); a library loaded is never
// unloaded. One that could not be is tried again at the next use, so that a library installed
// meanwhile is found without the program's restart.
class SystemLibrary
{
public:
    // A function the program calls: its name, and the pointer its address goes to.
    struct Function
    {
        const char *name;
        void *place;
        void (*put)(void *place, void *address);
    };
    template <class F> static Function function(const char *name, F *&place)
    {
        return {name, &place, [](void *to, void *address) {
                    *static_cast<F **>(to) = reinterpret_cast<F *>(address);
                }};
    }

    // `file`: the library's name as the dynamic loader looks for it (its soname).
    SystemLibrary(QByteArray file, std::initializer_list<Function> functions);
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // Loads the library and takes its functions at the first call, and at each call after one
    // that failed; whether they are there.
    bool load();
    // Why the library could not be loaded at the last try, in the dynamic loader's words (or
    // the function it lacks); empty while it has not failed or once it has been loaded.
    QString failure() const;
    QByteArray file() const;

    // For tests: while it lives, the library is looked for under `file` instead, as if it
    // had not been loaded; what was loaded before is back once it goes.
    class Override
    {
    public:
        Override(SystemLibrary &library, QByteArray file);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        struct Saved;
        SystemLibrary &m_library;
        std::unique_ptr<Saved> m_saved;
    };

private:
    struct State
    {
        QByteArray file;
        bool loaded = false;
        QString failure;
        std::vector<void *> addresses;
    };
    void put(const std::vector<void *> &addresses);

    mutable std::mutex m_lock;
    State m_state;
    const std::vector<Function> m_functions;
};

} // namespace os
