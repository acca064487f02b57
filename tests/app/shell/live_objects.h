#pragma once

// Every QObject alive on the main thread, counted through Qt's object hooks (the ones debugging
// tools use): an object nobody parented counts too, which a walk down the widget tree would miss.
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <mutex>

// Qt's hook table (QtCore's private qhooks_p.h): slot 3 is called as each QObject is made, slot 4
// as each is destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace shelltest {

// One at a time; installs its hooks while it lives.
class LiveObjects
{
public:
    LiveObjects()
    {
        s_self = this;
        m_previousAdd = qtHookData[kAddQObject];
        m_previousRemove = qtHookData[kRemoveQObject];
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[kAddQObject] = m_previousAdd;
        qtHookData[kRemoveQObject] = m_previousRemove;
        s_self = nullptr;
    }
    LiveObjects(const LiveObjects &) = delete;
    LiveObjects &operator=(const LiveObjects &) = delete;

    // Objects made on the main thread since this counter was made and still alive.
    int count() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_live.size());
    }
    // The same by class name (read on the main thread only).
    QMap<QByteArray, int> byClass() const
    {
        const std::lock_guard lock(m_mutex);
        QMap<QByteArray, int> classes;
        for (const QObject *object : m_live)
            ++classes[QByteArray(object->metaObject()->className())];
        return classes;
    }
    // "Class +n" for each class that has more objects in `after` than in `before`.
    static QStringList grown(const QMap<QByteArray, int> &before, const QMap<QByteArray, int> &after)
    {
        QStringList lines;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (const int more = it.value() - before.value(it.key()); more != 0)
                lines << QStringLiteral("%1 %2%3")
                             .arg(QString::fromLatin1(it.key()), more > 0 ? QStringLiteral("+") : QString())
                             .arg(more);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key()))
                lines << QStringLiteral("%1 -%2").arg(QString::fromLatin1(it.key())).arg(it.value());
        return lines;
    }

private:
    static constexpr int kAddQObject = 3;
    static constexpr int kRemoveQObject = 4;

    static void added(QObject *object)
    {
        if (QCoreApplication::instance() &&
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        const std::lock_guard lock(s_self->m_mutex);
        s_self->m_live.insert(object);
    }
    static void removed(QObject *object)
    {
        const std::lock_guard lock(s_self->m_mutex);
        s_self->m_live.remove(object);
    }

    inline static LiveObjects *s_self = nullptr;
    mutable std::mutex m_mutex;
    QSet<QObject *> m_live;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

} // namespace shelltest
