/*
 * Binds a shared library's functions at run time, all or none. Loading collects the addresses in
 * the order of m_functions and hands them to the callers' pointers only when the list is complete.
 * The result is kept in m_state, which an Override swaps out and later puts back, under the same
 * lock that loading takes.
 */
#include "systemlibrary.h"

#include <dlfcn.h>

namespace os {

SystemLibrary::SystemLibrary(QByteArray file, std::initializer_list<Function> functions)
    : m_functions(functions)
{
    m_state.file = std::move(file);
}

// Addresses match functions by index, and a function past the end of the list gets null: an empty
// list clears every pointer. The caller holds m_lock.
void SystemLibrary::put(const std::vector<void *> &addresses)
{
    for (size_t i = 0; i < m_functions.size(); ++i)
        m_functions[i].put(m_functions[i].place, i < addresses.size() ? addresses[i] : nullptr);
}

bool SystemLibrary::load()
{
    const std::lock_guard lock(m_lock);
    if (m_state.loaded)
        return true;
    m_state.failure.clear();
    // Every symbol the library needs bound now: one its own dependencies lack fails the load
    // here rather than ending the program at a call.
    void *handle = dlopen(m_state.file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so it is called once and the text kept.
        const char *why = dlerror();
        m_state.failure = why ? QString::fromLocal8Bit(why)
                              : QString::fromLocal8Bit(m_state.file) +
                                    QStringLiteral(": the library cannot be loaded.");
        return false;
    }
    std::vector<void *> addresses;
    for (const Function &f : m_functions) {
        void *address = dlsym(handle, f.name);
        if (!address) {
            m_state.failure =
                QStringLiteral("%1: the library has no function %2.")
                    .arg(QString::fromLocal8Bit(m_state.file), QString::fromLatin1(f.name));
            return false;
        }
        addresses.push_back(address);
    }
    put(addresses);
    m_state.addresses = std::move(addresses);
    m_state.loaded = true;
    return true;
}

QString SystemLibrary::failure() const
{
    const std::lock_guard lock(m_lock);
    return m_state.failure;
}

QByteArray SystemLibrary::file() const
{
    const std::lock_guard lock(m_lock);
    return m_state.file;
}

struct SystemLibrary::Override::Saved
{
    State state;
};

SystemLibrary::Override::Override(SystemLibrary &library, QByteArray file)
    : m_library(library)
{
    const std::lock_guard lock(library.m_lock);
    // The fresh state has loaded false, so the next load() tries the new name.
    m_saved.reset(new Saved{std::exchange(library.m_state, State())});
    library.m_state.file = std::move(file);
}

// Restores the pointers along with the state; if nothing was loaded before, they become null.
// Nested overrides must end in reverse order.
SystemLibrary::Override::~Override()
{
    const std::lock_guard lock(m_library.m_lock);
    m_library.m_state = std::move(m_saved->state);
    m_library.put(m_library.m_state.addresses);
}

} // namespace os
