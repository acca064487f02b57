#pragma once

// The whole application as its entry point builds it (routes, screens, controllers) in a
// 480 x 800 window on the offscreen platform, over one fresh backend, on the manual clock. The
// platform pickers and the printer are fakes; message bars are recorded and shown.
#include "services_test_support.h"

#include "backend_fixture.h"

#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"

#include "kit/clock.h"
#include "kit/router.h"

#include "korvani/platform.h"

#include <QByteArrayList>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace e2e {

inline const QString kPin = QStringLiteral("123456");

class PickedImages : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        ++picks;
        co_return std::optional<QString>(answer);
    }
    std::optional<QString> answer;
    int picks = 0;
};

class KeptPrints : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override
    {
        documents.append(pdf);
        jobNames.append(jobName);
        co_return true;
    }
    QByteArrayList documents;
    QStringList jobNames;
};

class RootShell : public platform::Shell
{
public:
    explicit RootShell(QWidget *root) : m_root(root) {}
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return {}; }
    QStringList arguments() const override { return {}; }

private:
    QPointer<QWidget> m_root;
};

// What one role's registration types.
struct Account
{
    QString username;
    QString role; // "shop" | "customer"
    QString name;
    QString phone;
    QString shopName; // shops only
    QString email;
};

// What the steps learn and hand on to the next.
struct Walk
{
    QString shopId;
    QString customerId;
    QString inviteCode;
    QString pieceId;
    QString weightId;
    QString orderId;
};

class MainRoad : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString language() const { return QString::fromLatin1(GetParam()); }
    bool french() const { return language() == QLatin1String("fr"); }
    QString pick(const QString &arabic, const QString &french) const
    {
        return this->french() ? french : arabic;
    }

    // The app, as the engine starts it.
    void start();
    QString route() const { return kit::Router::instance().currentRoute(); }
    template<typename Screen> Screen *top() const
    {
        return qobject_cast<Screen *>(kit::Router::instance().currentScreen());
    }
    template<typename Screen> Screen *waitForScreen(const QString &name)
    {
        if (!waitForRoute(name))
            return nullptr;
        Screen *screen = nullptr;
        waitFor([&] { return (screen = top<Screen>()) != nullptr; });
        return screen;
    }
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);
    bool waitForRoute(const QString &name);
    // Lets the clock run `ms` in 100-ms steps, with the event loop between them.
    void pass(int ms, int stepMs = 100);

    // Input as a person gives it.
    static void click(QWidget *target);
    // Types into the widget key by key; any script.
    static void type(QWidget *target, const QString &text);
    // Empties a line and types into it.
    static void retype(QWidget *lineEdit, const QString &text);
    // The shown button of that object name in the window (closed sheets linger until deleted).
    QPushButton *shownButton(const QString &name) const;
    // The newest shown widget of that type and name (closed sheets linger until deleted).
    template<typename W> W *shown(const QString &name = {}) const
    {
        W *found = nullptr;
        for (W *widget : m_window->findChildren<W *>(name))
            if (widget->isVisible())
                found = widget;
        return found;
    }
    // The same, once one shows (new widgets show with the next turn of the event loop).
    template<typename W> W *waitShown(const QString &name)
    {
        W *found = nullptr;
        waitFor([&] { return (found = shown<W>(name)) != nullptr; });
        return found;
    }
    // The first shown button whose text is `text`.
    QPushButton *buttonWithText(const QString &text) const;
    // Every text shown in the window now (labels and buttons).
    QString shownText() const;
    bool shows(const QString &text) const { return shownText().contains(Bidi::strip(text)); }
    bool barShown(const QString &text) const;
    // Every message bar shown so far, for failure reports.
    std::string barsText() const;
    void shot(const QString &name);
    QString writeImage(const QString &name, Qt::GlobalColor colour);

    // Types the owner's PIN into the dialog that asks for it.
    void enterOwnerPin();
    // The code of the newest mail to that user.
    QString outboxCode(const QString &username);
    // From the username screen to the role's home: PIN twice, role, profile, terms, the address
    // and its mailed code.
    void registerAccount(const Account &account);
    void signIn(const QString &username);
    // The app's own logout from the role's profile screen.
    void logout();
    // A tab of the shown bottom navigation bar.
    void tapNav(int index);
    // Back through the screens' own back buttons to one with the bottom navigation bar.
    void backToNav();
    // A read of what must have happened.
    QJsonArray sql(const QString &query, const QVariantList &params = {})
    {
        return m_backend.sql(query, params);
    }
    double number(const QString &query, const QVariantList &params = {});
    // The first column of the first row as the database writes it ("<none>" without one): money
    // compared as text or Decimal, never through a double.
    QString exactText(const QString &query, const QVariantList &params = {});
    // A printed document's text, normalised so that shaped Arabic reads as typed.
    static QString pdfText(const QByteArray &pdf);
    static QString normalisedPdfText(QString text);

public:
    // The walk, in order.
    void shopRegistersAndStocks();
    void customerJoinsAndAsksCredit();
    void shopGrantsCredit();
    void customerOrdersHalfOnCredit();
    void shopPreparesAndCustomerRates();
    void shopSellsAtTheCounter();
    void customerRepaysAndBooksAgree();
    void chatLossAndExpense();
    void weighedSaleRepaidToZero();
    // Picks the fake gallery's image from the source sheet the tap on `target` opens.
    void pickImage(QWidget *target, const QString &file);

protected:
    // Another customer of the same shop with a book, a debt and an order, written directly: what
    // the walking customer must never see.
    void seedBystander();
    void expectNoBystander();
    QString bystanderName() const { return pick(QStringLiteral("دخيل"), QStringLiteral("Intrus")); }
    static constexpr const char *bystanderAmount = "777";

    testsupport::Backend &m_backend = testsupport::Backend::instance();
    servicetest::ScopedPreferences m_preferences;
    std::shared_ptr<servicetest::MemorySecureStore> m_secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<PickedImages> m_files = std::make_shared<PickedImages>();
    std::shared_ptr<KeptPrints> m_prints = std::make_shared<KeptPrints>();
    std::unique_ptr<QWidget> m_window;
    QList<QPair<AppSnackbar::Kind, QString>> m_bars;
    QTemporaryDir m_dir;
    Account m_shop;
    Account m_customer;
    Walk m_walk;

    static kit::ManualClock &clock();
};

} // namespace e2e
