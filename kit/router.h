#pragma once

#include "kit/completer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kit {

class NavigatorView;
class Registry;

// A screen that has a say in the user's back (header chevron, Escape, mouse back button): the
// PIN setup screen steps back instead, the lock screen refuses.
class BackGuard
{
public:
    virtual ~BackGuard();
    // True lets the route close; false keeps it (the screen may have stepped back on its own).
    virtual bool allowBack() = 0;
};

// A screen that carries more of itself across a rebuild (a language switch) than the typed text
// and chosen tabs the router keeps by itself: a selected tab of its own, an editing mode.
class ScreenState
{
public:
    virtual ~ScreenState();
    virtual QVariant saveState() const = 0;
    // Called on the fresh screen, once it is in the navigator, with what the old one saved.
    virtual void restoreState(const QVariant &state) = 0;
};

// A route being opened: its name and the argument its screen reads once.
struct RouteSettings
{
    QString name;
    QVariant argument;
};

// Runs before a route opens and may send the opening elsewhere.
class RouteMiddleware
{
public:
    virtual ~RouteMiddleware() = default;
    // Nothing opens `route` as asked; a value opens that route instead.
    virtual std::optional<RouteSettings> redirect(const RouteSettings &route) = 0;
};

// One entry of the route table.
struct RoutePage
{
    QString name;
    // Builds a fresh screen on every opening; the argument is handed over once, here.
    std::function<QWidget *(const QVariant &argument)> builder;
    // Runs before the screen is built, every time the route opens (registers its controllers).
    std::function<void()> binding;
    QList<std::shared_ptr<RouteMiddleware>> middlewares;
};

// Named navigation over a stack of screens shown by a NavigatorView. Works without a view
// context: anything may call Router::instance().
//
// Every opening answers a task that ends with the route's result: the value given to back(),
// or nothing (an invalid QVariant) when the route is removed any other way.
//
// A switch of the interface language (kit::Locale) rebuilds every screen on the stack from its
// route's builder and argument, so nothing stays in the old language; the routes, their waiting
// callers and their controllers stay as they were.
class Router : public QObject
{
    Q_OBJECT
public:
    explicit Router(Registry &registry, QObject *parent = nullptr);
    ~Router() override;

    // The application's router, over Registry::instance().
    static Router &instance();

    void setPages(const QList<RoutePage> &pages);
    void addPage(const RoutePage &page);
    bool hasRoute(const QString &name) const;

    // The widget that shows the top screen; put it where the screens belong.
    NavigatorView *view() const;

    // Push. Opening the route that is already on top does nothing (and answers nothing).
    QCoro::Task<QVariant> toNamed(const QString &name, const QVariant &argument = {});
    // Push a screen that has no route name (a page only its opener knows); the router owns it.
    // Its route name is empty; it closes like any other route. Built by `make`, it is rebuilt on
    // a language switch like a named route; pushed as a widget, it is kept and retranslates itself.
    QCoro::Task<QVariant> push(QWidget *screen);
    QCoro::Task<QVariant> push(std::function<QWidget *()> make);
    // Replace the top route.
    QCoro::Task<QVariant> offNamed(const QString &name, const QVariant &argument = {});
    // Remove every route, then open `name`.
    QCoro::Task<QVariant> offAllNamed(const QString &name, const QVariant &argument = {});
    // Remove every route above the nearest route named `until` (every route when there is none),
    // then open `name`.
    QCoro::Task<QVariant> offNamedUntil(const QString &name, const QString &until,
                                        const QVariant &argument = {});
    // A binding or builder that throws opens nothing: the stack, its controllers and the callers
    // waiting on its routes stay as they were, and the exception reaches the caller.
    // Removes every route, the last one too; whoever waits on one gets nothing.
    void clear();
    // Close the top route with a result. The last route stays (nothing to go back to).
    bool back(const QVariant &result = {});
    // The user's back: the top screen is asked first (a BackGuard may refuse, even as the last
    // route); then the top route closes with nothing unless it is the last. True when it closed.
    bool requestBack();

    QString currentRoute() const;
    QString previousRoute() const;
    QStringList stack() const;
    // The argument the top route was opened with.
    QVariant currentArgument() const;
    QWidget *currentScreen() const;

    // Builds every screen on the stack afresh, bottom to top, each in its route's controller
    // scope, and puts it in place of the old one with what the user typed and chose (see
    // ScreenState). A builder that throws leaves that route's old screen.
    void rebuildScreens();

signals:
    // Observers: a route entered or left the stack (left before the next one enters).
    void routeEntered(const QString &name);
    void routeLeft(const QString &name);
    void currentRouteChanged(const QString &name);

private:
    struct Entry
    {
        quint64 id = 0;
        QString name;
        QVariant argument;
        QPointer<QWidget> screen;
        // Builds the screen again; empty for a screen pushed as a widget.
        std::function<QWidget *()> make;
        Completer<QVariant> result;
    };

    const RoutePage *findPage(const QString &name) const;
    std::optional<RouteSettings> resolve(RouteSettings route) const;
    std::shared_ptr<Entry> build(const RoutePage &page, const RouteSettings &route);
    void push(const std::shared_ptr<Entry> &entry);
    QCoro::Task<QVariant> replaceTop(size_t count, const QString &name, const QVariant &argument);
    void removeAt(qsizetype index, const QVariant &result, std::vector<std::shared_ptr<Entry>> &finished);
    void finish(std::vector<std::shared_ptr<Entry>> &finished, const QString &before);
    QWidget *buildIn(quint64 scope, const std::function<QWidget *()> &make);
    void rebuild(Entry &entry);

    Registry &m_registry;
    QList<RoutePage> m_pages;
    std::vector<std::shared_ptr<Entry>> m_stack;
    QPointer<NavigatorView> m_view;
    quint64 m_nextId = 1;
};

} // namespace kit
