#include "kit/router.h"

#include "kit/log.h"
#include "kit/navigator_view.h"
#include "kit/registry.h"
#include "kit/screen_parent.h"
#include "kit/ui_locale.h"
#include "kit/view_state.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kit {
namespace {

// More hops than any sane guard chain; beyond it the redirects loop.
constexpr int kMaxRedirects = 8;

QCoro::Task<QVariant> answered(const QVariant &value = {})
{
    Completer<QVariant> done;
    done.complete(value);
    return done.task();
}

} // namespace

BackGuard::~BackGuard() = default;
ScreenState::~ScreenState() = default;

Router::Router(Registry &registry, QObject *parent) : QObject(parent), m_registry(registry)
{
    // Every screen picks its texts and direction when built: building it again is the one way
    // to be sure none of the old language stays.
    connect(&Locale::instance(), &Locale::changed, this, &Router::rebuildScreens);
}

Router::~Router()
{
    // After the application object is gone its widgets are already destroyed.
    if (m_view && QCoreApplication::instance())
        delete m_view.data();
    // The routes end with the router: whoever waits on one gets nothing (its screen is gone) rather
    // than a coroutine left suspended for ever.
    const auto entries = std::exchange(m_stack, {});
    for (const auto &entry : entries)
        entry->result.complete({});
}

Router &Router::instance()
{
    // A child of the application object, so it goes before the widgets' world does.
    static QPointer<Router> router;
    if (!router)
        router = new Router(Registry::instance(), QCoreApplication::instance());
    return *router;
}

void Router::setPages(const QList<RoutePage> &pages)
{
    m_pages = pages;
}

void Router::addPage(const RoutePage &page)
{
    m_pages.append(page);
}

bool Router::hasRoute(const QString &name) const
{
    return findPage(name) != nullptr;
}

NavigatorView *Router::view() const
{
    if (!m_view) {
        auto *self = const_cast<Router *>(this);
        self->m_view = new NavigatorView;
        connect(self->m_view, &NavigatorView::backRequested, self, &Router::requestBack);
        // Screens opened before the view existed.
        for (const auto &entry : m_stack)
            if (entry->screen)
                self->m_view->push(entry->screen);
    }
    return m_view;
}

const RoutePage *Router::findPage(const QString &name) const
{
    for (const RoutePage &page : m_pages)
        if (page.name == name)
            return &page;
    return nullptr;
}

std::optional<RouteSettings> Router::resolve(RouteSettings route) const
{
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const RoutePage *page = findPage(route.name);
        if (!page) {
            qCWarning(lcKit) << "no route named" << route.name;
            return std::nullopt;
        }
        bool redirected = false;
        for (const auto &middleware : page->middlewares) {
            if (!middleware)
                continue;
            if (auto target = middleware->redirect(route)) {
                route = std::move(*target);
                redirected = true;
                break;
            }
        }
        if (!redirected)
            return route;
    }
    qCWarning(lcKit) << "route redirects loop at" << route.name;
    return std::nullopt;
}

std::shared_ptr<Router::Entry> Router::build(const RoutePage &page, const RouteSettings &route)
{
    auto entry = std::make_shared<Entry>();
    entry->id = m_nextId++;
    entry->name = route.name;
    entry->argument = route.argument;
    // Kept to build the screen again on a language switch.
    entry->make = [builder = page.builder, argument = route.argument]() -> QWidget * {
        return builder ? builder(argument) : new QWidget;
    };
    // What the binding and the screen register belongs to this route.
    const quint64 previousScope = m_registry.scope();
    m_registry.setScope(entry->id);
    try {
        if (page.binding)
            page.binding();
        const ScreenParentScope inside(m_view);
        entry->screen = entry->make();
    } catch (...) {
        m_registry.closeScope(entry->id);
        m_registry.setScope(previousScope);
        throw;
    }
    return entry;
}

QWidget *Router::buildIn(quint64 scope, const std::function<QWidget *()> &make)
{
    const quint64 previousScope = m_registry.scope();
    m_registry.setScope(scope);
    QWidget *screen = nullptr;
    try {
        const ScreenParentScope inside(m_view);
        screen = make();
    } catch (...) {
        m_registry.setScope(previousScope);
        throw;
    }
    m_registry.setScope(previousScope);
    return screen;
}

void Router::rebuild(Entry &entry)
{
    QWidget *old = entry.screen;
    if (!old || !entry.make)
        return;
    QWidget *fresh = nullptr;
    try {
        fresh = buildIn(entry.id, entry.make);
    } catch (const std::exception &e) {
        qCWarning(lcKit) << "screen of" << entry.name << "kept, its rebuild failed:" << e.what();
        return;
    } catch (...) {
        qCWarning(lcKit) << "screen of" << entry.name << "kept, its rebuild failed";
        return;
    }
    if (!fresh)
        return;
    const ViewState typed = ViewState::capture(old);
    QVariant own;
    if (const auto *keeper = dynamic_cast<const ScreenState *>(old))
        own = keeper->saveState();
    entry.screen = fresh;
    if (m_view)
        m_view->replace(old, fresh);
    else
        old->deleteLater();
    typed.apply(fresh);
    if (auto *keeper = dynamic_cast<ScreenState *>(fresh); keeper && own.isValid())
        keeper->restoreState(own);
}

void Router::rebuildScreens()
{
    // A screen built afresh may navigate while it opens: only routes still on the stack count.
    const auto entries = m_stack;
    for (const auto &entry : entries) {
        if (std::find(m_stack.begin(), m_stack.end(), entry) != m_stack.end())
            rebuild(*entry);
    }
}

void Router::push(const std::shared_ptr<Entry> &entry)
{
    m_stack.push_back(entry);
    view()->push(entry->screen);
    emit routeEntered(entry->name);
}

void Router::removeAt(qsizetype index, const QVariant &result, std::vector<std::shared_ptr<Entry>> &finished)
{
    std::shared_ptr<Entry> entry = m_stack[size_t(index)];
    m_stack.erase(m_stack.begin() + index);
    if (m_view)
        m_view->remove(entry->screen);
    else if (entry->screen)
        entry->screen->deleteLater();
    m_registry.closeScope(entry->id);
    entry->argument = result; // kept for finish(): the route is gone, its argument is not needed
    finished.push_back(entry);
    emit routeLeft(entry->name);
}

void Router::finish(std::vector<std::shared_ptr<Entry>> &finished, const QString &before)
{
    m_registry.setScope(m_stack.empty() ? 0 : m_stack.back()->id);
    if (currentRoute() != before)
        emit currentRouteChanged(currentRoute());
    // Waiting callers resume last, when the stack is settled.
    for (auto &entry : finished)
        entry->result.complete(entry->argument);
}

QCoro::Task<QVariant> Router::toNamed(const QString &name, const QVariant &argument)
{
    if (name == currentRoute())
        return answered();
    auto route = resolve({name, argument});
    if (!route || route->name == currentRoute())
        return answered();
    const QString before = currentRoute();
    auto entry = build(*findPage(route->name), *route);
    push(entry);
    std::vector<std::shared_ptr<Entry>> none;
    finish(none, before);
    return entry->result.task();
}

QCoro::Task<QVariant> Router::push(std::function<QWidget *()> make)
{
    QWidget *screen = buildIn(m_stack.empty() ? 0 : m_stack.back()->id, make);
    QCoro::Task<QVariant> result = push(screen);
    m_stack.back()->make = std::move(make);
    return result;
}

QCoro::Task<QVariant> Router::push(QWidget *screen)
{
    auto entry = std::make_shared<Entry>();
    entry->id = m_nextId++;
    entry->screen = screen;
    const QString before = currentRoute();
    push(entry);
    std::vector<std::shared_ptr<Entry>> none;
    finish(none, before);
    return entry->result.task();
}

QCoro::Task<QVariant> Router::offNamed(const QString &name, const QVariant &argument)
{
    return replaceTop(1, name, argument);
}

QCoro::Task<QVariant> Router::offAllNamed(const QString &name, const QVariant &argument)
{
    return replaceTop(m_stack.size(), name, argument);
}

QCoro::Task<QVariant> Router::offNamedUntil(const QString &name, const QString &until,
                                            const QVariant &argument)
{
    size_t above = 0;
    while (above < m_stack.size() && m_stack[m_stack.size() - 1 - above]->name != until)
        ++above;
    return replaceTop(above, name, argument);
}

QCoro::Task<QVariant> Router::replaceTop(size_t count, const QString &name, const QVariant &argument)
{
    auto route = resolve({name, argument});
    if (!route)
        return answered();
    const QString before = currentRoute();
    count = std::min(count, m_stack.size());
    // The new screen is built before anything is removed, so a failed build leaves the stack as
    // it was. The leaving routes' controllers are out of sight meanwhile: the new binding makes
    // its own rather than taking one that is about to close.
    std::vector<quint64> leaving;
    for (size_t i = m_stack.size() - count; i < m_stack.size(); ++i)
        leaving.push_back(m_stack[i]->id);
    for (quint64 id : leaving)
        m_registry.hideScope(id);
    std::shared_ptr<Entry> entry;
    try {
        entry = build(*findPage(route->name), *route);
    } catch (...) {
        for (quint64 id : leaving)
            m_registry.restoreScope(id);
        throw;
    }
    std::vector<std::shared_ptr<Entry>> finished;
    for (size_t i = 0; i < count; ++i)
        removeAt(qsizetype(m_stack.size()) - 1, {}, finished);
    push(entry);
    finish(finished, before);
    return entry->result.task();
}

void Router::clear()
{
    if (m_stack.empty())
        return;
    const QString before = currentRoute();
    std::vector<std::shared_ptr<Entry>> finished;
    while (!m_stack.empty())
        removeAt(qsizetype(m_stack.size()) - 1, {}, finished);
    finish(finished, before);
}

bool Router::back(const QVariant &result)
{
    if (m_stack.size() < 2)
        return false;
    const QString before = currentRoute();
    std::vector<std::shared_ptr<Entry>> finished;
    removeAt(qsizetype(m_stack.size()) - 1, result, finished);
    finish(finished, before);
    return true;
}

bool Router::requestBack()
{
    if (m_stack.empty())
        return false;
    // The screen may step back inside itself, or open something, while answering.
    const std::shared_ptr<Entry> top = m_stack.back();
    if (auto *guard = dynamic_cast<BackGuard *>(top->screen.data()); guard && !guard->allowBack())
        return false;
    if (m_stack.empty() || m_stack.back() != top)
        return false;
    return back();
}

QString Router::currentRoute() const
{
    return m_stack.empty() ? QString() : m_stack.back()->name;
}

QString Router::previousRoute() const
{
    return m_stack.size() < 2 ? QString() : m_stack[m_stack.size() - 2]->name;
}

QStringList Router::stack() const
{
    QStringList names;
    for (const auto &entry : m_stack)
        names << entry->name;
    return names;
}

QVariant Router::currentArgument() const
{
    return m_stack.empty() ? QVariant() : m_stack.back()->argument;
}

QWidget *Router::currentScreen() const
{
    return m_stack.empty() ? nullptr : m_stack.back()->screen.data();
}

} // namespace kit
