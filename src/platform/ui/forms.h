#pragma once

#include "closereason.h"
#include "form.h"

#include <QList>
#include <QString>
#include <type_traits>

struct QMetaObject;

namespace ui {

// The loaded windows, in load order (the program's Forms collection), and the one
// shared instance of each window class.
class Forms
{
public:
    static QList<Form *> all();
    static int count();
    // The first loaded window of that name (exact, case counts), or nullptr.
    static Form *find(const QString &name);
    // The first loaded window of that name whose txtField[0] holds the record ID.
    static Form *findByRecord(const QString &name, const QString &recordId);
    // Calls the member (by name) on every loaded window of that name, those a call before
    // unloaded passed over: an open list read again after a change, in each of its windows.
    static void callOnEach(const QString &name, const QString &member);

    // The shared instance of a window class: created and loaded on first use, and
    // again after it was unloaded.
    template <class T> static T *shared()
    {
        static_assert(std::is_base_of_v<Form, T>);
        if (Form *f = sharedInstance(&T::staticMetaObject))
            return static_cast<T *>(f);
        T *f = new T();
        setSharedInstance(&T::staticMetaObject, f);
        f->load();
        return f;
    }
    // A new, loaded instance of a window class (windows open several times).
    template <class T> static T *create()
    {
        static_assert(std::is_base_of_v<Form, T>);
        T *f = new T();
        f->load();
        return f;
    }

    // Unloads every window of that name (exact, case counts); gives how many went. A
    // window running a long action (LongAction) is left to it: the program's closing of
    // a window by its name never stops another's action, only its own close does.
    static int unloadByName(const QString &name, CloseReason reason = CloseReason::Code);
    // Unloads every window, the last loaded first; stops and gives false at the
    // first one that refuses.
    static bool unloadAll(CloseReason reason);
    // Closes the windows together, in two steps: every one is asked first (its
    // query-unload step, in the order given), and only when all of them let go are they
    // unloaded. One that refuses (its user cancelled, a long action of its own running)
    // leaves every window of the list loaded and as it was, and the windows asked before
    // it ask again at their next close. Windows no longer loaded are passed over.
    static bool unloadTogether(const QList<Form *> &forms, CloseReason reason);

private:
    friend class Form;
    static void add(Form *form);
    static void remove(Form *form);
    static Form *sharedInstance(const QMetaObject *type);
    static void setSharedInstance(const QMetaObject *type, Form *form);
};

} // namespace ui
