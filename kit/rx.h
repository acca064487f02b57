#pragma once

#include <QObject>

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace kit {

// The signal half of Rx<T> (templates cannot carry signals).
class RxNotifier : public QObject
{
    Q_OBJECT
signals:
    void changed();
};

// An observable value. Views subscribe with an owner (usually the view itself): Qt drops the
// connection when either side dies, so a subscription never outlives its view.
template<typename T> class Rx
{
public:
    Rx() : m_notifier(std::make_unique<RxNotifier>()) {}
    explicit Rx(T value) : m_value(std::move(value)), m_notifier(std::make_unique<RxNotifier>()) {}
    Rx(const Rx &) = delete;
    Rx &operator=(const Rx &) = delete;

    const T &get() const { return m_value; }
    const T &operator()() const { return m_value; }

    // Notifies only when the value changes (always, for types without ==).
    void set(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (m_value == value)
                return;
        }
        m_value = std::move(value);
        emit m_notifier->changed();
    }
    Rx &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Edits the value in place (several list changes at once) with a single notification.
    template<typename Mutate> void update(Mutate &&mutate)
    {
        std::forward<Mutate>(mutate)(m_value);
        emit m_notifier->changed();
    }

    // Notifies without a change (the value was edited through a reference the Rx cannot see).
    void refresh() { emit m_notifier->changed(); }

    // Calls `onChange()` or `onChange(const T &)` on every change until `owner` is destroyed.
    template<typename OnChange>
    QMetaObject::Connection subscribe(const QObject *owner, OnChange &&onChange) const
    {
        if constexpr (std::is_invocable_v<OnChange, const T &>) {
            return QObject::connect(m_notifier.get(), &RxNotifier::changed, owner,
                                    [this, f = std::forward<OnChange>(onChange)]() mutable { f(m_value); });
        } else {
            return QObject::connect(m_notifier.get(), &RxNotifier::changed, owner,
                                    std::forward<OnChange>(onChange));
        }
    }

    RxNotifier *notifier() const { return m_notifier.get(); }

private:
    T m_value{};
    std::unique_ptr<RxNotifier> m_notifier;
};

} // namespace kit
