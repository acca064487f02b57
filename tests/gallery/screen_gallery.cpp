// korvani_screens <folder> [--accounts <file>]: renders every route of the table that has a screen,
// plus the forced-update screen, the calendars, the picture dialog and the print dialog, to
// <folder>/<route>_<language>.png at 480 px on the offscreen platform, signed in as the route's role
// with its sample argument (the shop's client pages also as <route>_read_failed_<language>.png,
// their reads refused by the gateway), against the backend named by KORVANI_BACKEND_URL and
// KORVANI_PUBLISHABLE_KEY (seeded with backend/seed). One line per picture; the exit status is 1 when
// a route throws, cannot be opened, paints a single colour or paints exactly what another picture
// holds (a screen hidden under an overlay left open, a route that opened another's page), but for
// the pictures named as one page by design.
#include "core/config/app_config.h"
#include "core/navigation/route_names.h"
#include "core/theme/app_theme.h"
#include "data/backend/supabase_service.h"
#include "data/models/offline_customer_model.h"
#include "data/models/shop_customer_model.h"
#include "data/services/auth_service.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/screens/shared/onboard_screen.h"
#include "presentation/screens/shared/update_screen.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/widgets/common/app_logo.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "routes/app_pages.h"
#include "routes/route_arguments.h"

#include "demo_account.h"
#include "platform_dialogs.h"

#include "kit/after_first_frame.h"
#include "kit/clock.h"
#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include "korvani/platform.h"
#include "secure_storage_plugin.h"

#include "supabase/auth.h"
#include "supabase/client.h"
#include "supabase/local_storage.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 900;

struct Account
{
    QString username;
    QString pin;
    QString staffPin; // "-" when none
};

// The seed's accounts: "<account> <username> <pin> ..." per line, "#" comments.
QHash<QString, Account> readAccounts(const QString &path)
{
    QHash<QString, Account> accounts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return accounts;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 3)
            accounts.insert(parts.at(0), {parts.at(1), parts.at(2), parts.value(3)});
    }
    return accounts;
}

QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

// Lets the screen load: waits until no request has been in flight for a moment (at most 6 s).
QCoro::Task<> settle()
{
    const QNetworkAccessManager *network = SupabaseService::instance().client().network();
    int quiet = 0;
    for (int waited = 0; waited < 6000 && quiet < 4; waited += 100) {
        co_await kit::delay(std::chrono::milliseconds(100));
        quiet = network->findChildren<QNetworkReply *>().isEmpty() ? quiet + 1 : 0;
    }
}

// Lets the screen build what it leaves for after its first frame (at most 3 s); its loads are
// settled after.
QCoro::Task<> built(QPointer<QWidget> screen)
{
    for (int waited = 0; waited < 3000 && screen && !kit::AfterFirstFrame::isSettled(screen); waited += 10)
        co_await kit::delay(std::chrono::milliseconds(10));
}

bool singleColour(const QImage &image)
{
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// Pictures that show the same page as another by design: "<name>_<language>.png" of each. The
// legal page reads the same to a shop and to a customer.
const QStringList kOnePage{QStringLiteral("legal_ar.png"), QStringLiteral("legal_customer_ar.png"),
                           QStringLiteral("legal_fr.png"), QStringLiteral("legal_customer_fr.png")};

QByteArray pictureKey(const QImage &image)
{
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(picture.constScanLine(y)),
                                    qsizetype(picture.width()) * 4));
    return hash.result();
}

// Closes every overlay, then lets what the closing or a late timer opens show and closes it too,
// until a settled moment passes with none open (at most 3 s): a route's picture is its screen.
QCoro::Task<> settleOverlays()
{
    kit::Overlay &overlay = kit::Overlay::instance();
    int quiet = 0;
    for (int waited = 0; waited < 3000 && quiet < 3; waited += 50) {
        bool closed = false;
        while (overlay.closeTop())
            closed = true;
        quiet = closed ? 0 : quiet + 1;
        co_await kit::delay(std::chrono::milliseconds(50));
    }
}

QString fileName(const QString &route, const QString &language)
{
    QString name = route.mid(1);
    name.replace(u'/', u'_').replace(u'-', u'_');
    return name + u'_' + language + QStringLiteral(".png");
}

// The sample client with an id no row can have: the gateway refuses every read the page makes by
// it (not a uuid), as when the backend cannot be read, while the page shows what it was opened with.
QVariant unreadable(const QVariant &sample)
{
    const QString id = QStringLiteral("unreadable");
    if (sample.metaType() == QMetaType::fromType<ShopCustomerModel>()) {
        ShopCustomerModel::Fields client = sample.value<ShopCustomerModel>().fields();
        client.customerId = id;
        return QVariant::fromValue(ShopCustomerModel(client));
    }
    if (sample.metaType() == QMetaType::fromType<OfflineCustomerModel>()) {
        OfflineCustomerModel::Fields customer = sample.value<OfflineCustomerModel>().fields();
        customer.id = id;
        return QVariant::fromValue(OfflineCustomerModel(customer));
    }
    throw std::runtime_error("no client in the sample argument");
}

QCoro::Task<> expiryPicker()
{
    const QDate tomorrow = CustomerDialogs::tomorrow();
    co_await CustomerDialogs::pickDate(tomorrow, tomorrow.addYears(5), CustomerDialogs::initialExpiry({}));
}

QCoro::Task<> stockPicker()
{
    const QDate tomorrow = CustomerDialogs::tomorrow();
    co_await StockDatePicker::pick(tomorrow, tomorrow.addDays(30), tomorrow.addYears(5),
                                   AppLocalizations::current());
}

QCoro::Task<> periodPicker()
{
    const QDate today = kit::Clock::current().now().date();
    co_await DateRangePicker::pick(today.addYears(-3), today, std::nullopt, AppLocalizations::current());
}

class Gallery
{
public:
    Gallery(QString folder, QHash<QString, Account> accounts)
        : m_folder(std::move(folder)), m_accounts(std::move(accounts))
    {}

    QCoro::Task<int> run()
    {
        QDir().mkpath(m_folder);
        co_await SupabaseService::instance().initialize(AppConfig::backendUrl(), AppConfig::publishableKey(),
                                                        std::make_shared<supabase::MemoryLocalStorage>());
        kit::Registry &registry = kit::Registry::instance();
        m_auth = registry.put(
            new AuthController(SupabaseService::instance().clientOrNull(), &TermsConsentSheet::ask), true);
        registry.put(new AppGateController, true);

        m_column.setFixedSize(kWidth, kHeight);
        auto *layout = new QVBoxLayout(&m_column);
        layout->setContentsMargins(0, 0, 0, 0);
        kit::Router &router = kit::Router::instance();
        router.setPages(AppPages::pages());
        layout->addWidget(router.view());
        kit::Overlay::instance().setHost(&m_column);
        m_column.show();

        for (const AppRoute &route : AppPages::routes()) {
            if (!route.builder)
                continue;
            for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
                co_await renderRoute(route, language);
            // Routes whose screen has a layout per role (or for signed-in users) are shown to the
            // customer as well.
            if (route.name == QLatin1String("/order/details") || route.name == QLatin1String("/legal") ||
                route.name == QLatin1String("/notifications")) {
                for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
                    co_await renderRoute(route, language, QStringLiteral("customer"));
            }
            // The orders screen's history tab opens only through its argument.
            if (route.name == QLatin1String("/shop/orders")) {
                for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
                    co_await renderRoute(route, language, {},
                                         QVariant::fromValue(OrdersArgs{true, std::nullopt}),
                                         QStringLiteral("history"));
            }
            // The shop's profile as its staff code's session sees it.
            if (route.name == QLatin1String("/shop/profile")) {
                for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
                    co_await renderRoute(route, language, QStringLiteral("staff"));
            }
            // The client pages as their reads fail: the balance unknown, the journal's note.
            if (route.name == Routes::shopClientsDetail || route.name == Routes::shopClientsOfflineDetail) {
                for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
                    co_await renderRoute(route, language, {}, {}, QStringLiteral("read_failed"), unreadable);
            }
        }
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
            co_await renderShopLog(language);
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
            co_await renderUpdateScreen(language);
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
            co_await renderWhatsNew(language);
        for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")})
            co_await renderDialogs(language);
        co_await signInAs(QString());
        // Nothing left in flight when the program ends.
        kit::Registry::instance().clear();
        co_await settle();
        co_return m_failures ? 1 : 0;
    }

private:
    // `account`: another account than the route's own, named in the file name; `forced`: an
    // argument in place of the route's sample, or `alter`: what becomes of the sample, named by
    // `variant`.
    QCoro::Task<> renderRoute(const AppRoute &route, const QString &language, const QString &account = {},
                              QVariant forced = {}, QString variant = {},
                              QVariant (*alter)(const QVariant &) = nullptr)
    {
        QString name = account.isEmpty() ? route.name : route.name + u'/' + account;
        if (!variant.isEmpty())
            name += u'/' + variant;
        const QString path = QDir(m_folder).filePath(fileName(name, language));
        try {
            co_await signInAs(account.isEmpty() ? demoAccountFor(route) : account);
            kit::Locale::instance().setLanguage(language);
            QVariant argument = forced;
            if (!argument.isValid() && route.sample)
                argument = co_await route.sample(m_auth ? m_auth->session() : nullptr);
            const QVariant sample = argument;
            if (alter)
                argument = alter(argument);
            // A dialog an earlier screen opened on its own (the what's-new slides) must not cover
            // this picture.
            co_await settleOverlays();
            kit::Router &router = kit::Router::instance();
            kit::spawn(leave(router.offAllNamed(route.name, argument)), "gallery route");
            if (router.currentRoute() != route.name)
                throw std::runtime_error(("opened " + router.currentRoute() + " instead").toStdString());
            co_await built(router.currentScreen());
            co_await settle();
            // The homes' what's-new slides have a picture of their own, and nothing another screen
            // opened late may stand in for this one.
            co_await settleOverlays();
            if (router.currentRoute() != route.name)
                throw std::runtime_error(("went on to " + router.currentRoute()).toStdString());
            // A refused read's message bar passes in two seconds, the page's note stays: the
            // picture is the page as it stays, and the bar must not lie over the next one.
            if (alter)
                kit::Overlay::instance().cancelMessageBars();
            save(path, route.name, language, m_column.grab().toImage());
            // The page as its sample opens it again: left open, the refusing page would read
            // again at the next picture's change of language and lay its bar over that picture.
            if (alter) {
                kit::spawn(leave(router.offAllNamed(route.name, sample)), "gallery route");
                co_await built(router.currentScreen());
                co_await settle();
                co_await settleOverlays();
            }
        } catch (const std::exception &e) {
            fail(path, route.name, language, QString::fromUtf8(e.what()));
        }
    }

    // The customer's history with the seeded South shop: a screen pushed without a route name.
    QCoro::Task<> renderShopLog(const QString &language)
    {
        const QString path =
            QDir(m_folder).filePath(QStringLiteral("customer_shop_log_%1.png").arg(language));
        try {
            co_await signInAs(QStringLiteral("customer"));
            kit::Locale::instance().setLanguage(language);
            const QPointer<Session> session = m_auth ? m_auth->session() : nullptr;
            CustomerController *customer = Session::of(session).customer();
            co_await customer->loadMyShops();
            std::optional<ShopModel> shop;
            for (const ShopModel &candidate : customer->myShops()) {
                if (!shop || candidate.shopName() == QLatin1String("Boutique du Sud"))
                    shop = candidate;
            }
            if (!shop)
                throw std::runtime_error("the demo customer has no shop");
            co_await settleOverlays();
            kit::Router &router = kit::Router::instance();
            kit::spawn(leave(router.offAllNamed(QStringLiteral("/customer/shops"))), "gallery route");
            auto *log = new CustomerShopLogScreen(Session::of(session), shop->id(), shop->shopName());
            kit::spawn(leave(router.push(log)), "shop log");
            co_await settle();
            co_await settleOverlays();
            save(path, QStringLiteral("shop log"), language, m_column.grab().toImage());
        } catch (const std::exception &e) {
            fail(path, QStringLiteral("shop log"), language, QString::fromUtf8(e.what()));
        }
    }

    QCoro::Task<> renderUpdateScreen(const QString &language)
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("update_screen_%1.png").arg(language));
        try {
            kit::Locale::instance().setLanguage(language);
            AppGateController *gate = AppGateController::to();
            ForceUpdateConfig config;
            config.enabled = true;
            config.minVersion = QStringLiteral("99.0.0");
            config.androidUrl = QStringLiteral("https://korvani.app");
            const QString picture = co_await samplePicture();
            config.images = {picture, picture, picture};
            gate->forceUpdate = config;
            UpdateScreen screen;
            screen.setFixedSize(kWidth, kHeight);
            screen.show();
            co_await kit::delay(std::chrono::milliseconds(400));
            save(path, QStringLiteral("update screen"), language, screen.grab().toImage());
        } catch (const std::exception &e) {
            fail(path, QStringLiteral("update screen"), language, QString::fromUtf8(e.what()));
        }
    }

    // The seeded what's-new slides, with the pictures the seeding placed in the local storage.
    QCoro::Task<> renderWhatsNew(const QString &language)
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("whats_new_%1.png").arg(language));
        try {
            kit::Locale::instance().setLanguage(language);
            OnboardConfig config = AppGateController::to()->whatsNew();
            if (!config.hasContent())
                throw std::runtime_error("the demo data has no what's-new slides");
            OnboardScreen screen(config, [] {});
            screen.setFixedSize(kWidth, kHeight);
            screen.show();
            co_await kit::delay(std::chrono::milliseconds(400));
            save(path, QStringLiteral("what's new"), language, screen.grab().toImage());
        } catch (const std::exception &e) {
            fail(path, QStringLiteral("what's new"), language, QString::fromUtf8(e.what()));
        }
    }

    // The calendars over the shop's clients, and the picture and print dialogs over a window of the
    // column's width: the dialogs a route's picture never shows.
    QCoro::Task<> renderDialogs(const QString &language)
    {
        const struct
        {
            const char *name;
            QCoro::Task<> (*open)();
        } pickers[] = {{"picker_credit_expiry", expiryPicker},
                       {"picker_stock_date", stockPicker},
                       {"picker_period", periodPicker}};
        for (const auto &picker : pickers) {
            const QString path = QDir(m_folder).filePath(
                QStringLiteral("%1_%2.png").arg(QLatin1String(picker.name), language));
            try {
                co_await signInAs(QStringLiteral("shop"));
                kit::Locale::instance().setLanguage(language);
                co_await settleOverlays();
                kit::Router &router = kit::Router::instance();
                kit::spawn(leave(router.offAllNamed(QStringLiteral("/shop/clients"))), "gallery route");
                co_await settle();
                co_await settleOverlays();
                kit::spawn(picker.open(), "gallery picker");
                co_await kit::delay(std::chrono::milliseconds(400));
                save(path, QString::fromLatin1(picker.name), language, m_column.grab().toImage());
                co_await settleOverlays();
            } catch (const std::exception &e) {
                fail(path, QString::fromLatin1(picker.name), language, QString::fromUtf8(e.what()));
            }
        }

        // The platform's picture and print dialogs, the app's own calls opening them.
        const struct
        {
            const char *name;
            QCoro::Task<QImage> (*take)(QWidget *window);
        } dialogs[] = {{"file_dialog", gallery::fileDialogPicture},
                       {"print_dialog", gallery::printDialogPicture},
                       {"print_dialog_chooser", gallery::printChooserPicture}};
        for (const auto &dialog : dialogs) {
            const QString name = QString::fromLatin1(dialog.name);
            const QString path = QDir(m_folder).filePath(QStringLiteral("%1_%2.png").arg(name, language));
            try {
                kit::Locale::instance().setLanguage(language);
                save(path, name, language, co_await dialog.take(&m_column));
            } catch (const std::exception &e) {
                fail(path, name, language, QString::fromUtf8(e.what()));
            }
        }
    }

    // The application's logo stored as the demo shop's photo: an address the carousel can load.
    QCoro::Task<QString> samplePicture()
    {
        co_await signInAs(QStringLiteral("shop"));
        QFile logo(AppLogo::path());
        if (!logo.open(QIODevice::ReadOnly))
            throw std::runtime_error("the application's logo is missing");
        const QString path =
            QStringLiteral("shops/%1/gallery_logo.png")
                .arg(AuthService::userIdOf(SupabaseService::instance().clientOrNull()).value_or(QString()));
        co_return co_await SupabaseService::instance().uploadFile(
            QStringLiteral("profile-photos"), logo.readAll(), QStringLiteral("image/png"), path);
    }

    // Signs in as the account (none: signed out), kept while the account stays the same.
    QCoro::Task<> signInAs(QString account)
    {
        if (account == m_signedInAs)
            co_return;
        AuthService &auth = m_auth->authService();
        if (!m_signedInAs.isEmpty()) {
            // Without a user the account controller leaves the signing out to us.
            m_auth->currentUser = std::nullopt;
            m_auth->staffMode = false;
            // The session ends with the client's sign-out; the next sign-in makes a new one.
            co_await auth.logout();
            m_signedInAs.clear();
            // A sign-out the app started itself (a refresh refused on a busy machine) clears the
            // username the sign-in screens show: let it finish, then keep the last account's.
            for (int waited = 0; m_auth->loggingOut && waited < 6000; waited += 50)
                co_await kit::delay(std::chrono::milliseconds(50));
            m_auth->pendingUsername = m_lastUsername;
        }
        if (account.isEmpty())
            co_return;
        // "staff": the demo shop signed in with its staff code.
        const bool staff = account == QLatin1String("staff");
        const QString name = staff ? QStringLiteral("shop") : account;
        if (!m_accounts.contains(name))
            throw std::runtime_error(("no demo account \"" + name + "\" in the accounts file").toStdString());
        const Account who = m_accounts.value(name);
        const AuthService::SignIn signIn = co_await auth.login(who.username, staff ? who.staffPin : who.pin);
        m_auth->pendingUsername = who.username;
        m_lastUsername = who.username;
        m_auth->currentUser = signIn.user;
        m_auth->staffMode = signIn.isStaff;
        m_signedInAs = account;
    }

    void save(const QString &path, const QString &route, const QString &language, const QImage &picture)
    {
        if (singleColour(picture)) {
            fail(path, route, language, QStringLiteral("paints a single colour"));
            return;
        }
        const QString file = QFileInfo(path).fileName();
        const QByteArray key = pictureKey(picture);
        const QString same = m_pictures.value(key);
        if (!same.isEmpty() && !(kOnePage.contains(file) && kOnePage.contains(same))) {
            fail(path, route, language, QStringLiteral("is the same picture as ") + same);
            return;
        }
        m_pictures.insert(key, file);
        if (!picture.save(path)) {
            fail(path, route, language, QStringLiteral("cannot be written"));
            return;
        }
        std::printf("%s %s %s ok\n", qPrintable(path), qPrintable(route), qPrintable(language));
        std::fflush(stdout);
    }

    void fail(const QString &path, const QString &route, const QString &language, const QString &why)
    {
        ++m_failures;
        std::printf("%s %s %s FAILED: %s\n", qPrintable(path), qPrintable(route), qPrintable(language),
                    qPrintable(why));
        std::fflush(stdout);
    }

    QString m_folder;
    QHash<QString, Account> m_accounts;
    QWidget m_column;
    AuthController *m_auth = nullptr;
    QString m_signedInAs;
    QString m_lastUsername;
    // Each picture's content -> the file that first held it.
    QHash<QByteArray, QString> m_pictures;
    int m_failures = 0;
};

QCoro::Task<> runGallery(Gallery &gallery, int &status)
{
    try {
        status = co_await gallery.run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "screens: %s\n", e.what());
        status = 1;
    }
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("korvani-screens"));
    QCoreApplication::setApplicationName(QStringLiteral("screens"));
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).startsWith(QLatin1String("-"))) {
        std::fprintf(stderr, "usage: korvani_screens <folder> [--accounts <file>]\n");
        return 2;
    }
    QString accountsPath = QStringLiteral(KORVANI_SEED_ACCOUNTS);
    const qsizetype accountsAt = args.indexOf(QStringLiteral("--accounts"));
    if (accountsAt > 0 && accountsAt + 1 < args.size())
        accountsPath = args.at(accountsAt + 1);

    AppTheme::apply(app);
    platform::install<platform::SecureStore>(std::make_shared<plugins::MemoryStore>());
    Gallery gallery(args.at(1), readAccounts(accountsPath));
    int status = 1;
    QTimer::singleShot(0, &app, [&] { kit::spawn(runGallery(gallery, status), "screen gallery"); });
    const int exitCode = app.exec();
    kit::Registry::instance().clear();
    return exitCode;
}
