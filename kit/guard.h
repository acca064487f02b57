#pragma once

#include <QPointer>

namespace kit {

// What a coroutine that belongs to a QObject (a screen, a controller, a widget) holds across its
// co_awaits. The object may be deleted while the coroutine waits; after each co_await the
// coroutine asks the guard before it touches the object again, and ends when it is gone:
//
//     const kit::Guard self(this);
//     QList<Row> rows = co_await repository.rows();
//     if (!self)
//         co_return;
//
// The guard is a local of the coroutine's frame, so it lives exactly as long as the coroutine and
// is declared before the first co_await. It owns nothing: the awaited work runs to its end either
// way, and only what follows the co_await is skipped. Copies (a lambda's capture) watch the same
// object. A lambda coroutine takes its guard as a parameter, never as a capture: captures live in
// the lambda object, which may be gone before the frame resumes.
template<typename T> class Guard
{
public:
    explicit Guard(T *object) : m_object(object) {}

    // False once the object has been destroyed.
    explicit operator bool() const { return !m_object.isNull(); }
    bool isNull() const { return m_object.isNull(); }

    T *data() const { return m_object.data(); }
    T *operator->() const { return m_object.data(); }
    T &operator*() const { return *m_object; }
    operator T *() const { return m_object.data(); }
    // For callees that keep watching the object themselves.
    operator QPointer<T>() const { return m_object; }

private:
    QPointer<T> m_object;
};

template<typename T> Guard(T *) -> Guard<T>;

} // namespace kit
