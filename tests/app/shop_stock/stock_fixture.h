#pragma once

// The stock screens in a 480 x 800 window over shop A of the controller fixture, with stand-in
// pages where they lead, a fake code scanner, a fake image picker and the message bars recorded.
#include "shop_fixture.h"

#include "core/services/code_scanner.h"
#include "core/utils/app_snackbar.h"
#include "presentation/controllers/session/session.h"

#include "korvani/platform.h"

#include "kit/router.h"

#include <QPushButton>
#include <QWidget>

namespace stocktest {

class FakeScanner : public CodeScanner
{
public:
    QCoro::Task<std::optional<QString>> scan() override
    {
        ++scans;
        co_return std::optional<QString>(next); // a copy: the fake answers every call
    }
    bool hasCamera() const override { return camera; }
    std::optional<QString> next;
    int scans = 0;
    bool camera = true;
};

class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        co_return std::optional<QString>(answer); // a copy: the fake answers every call
    }
    std::optional<QString> answer;
};

class StockTest : public shoptest::ShopControllerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void openOnly(const QString &name, const QVariant &argument = {});
    void push(const QString &name, const QVariant &argument = {});
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(router.currentScreen());
    }
    static void click(QWidget *target);
    static void type(QWidget *target, const QString &text);
    // The shown push button of that object name in the window (closed dialogs linger).
    QPushButton *shownButton(const QString &name) const;
    template<typename W> W *shown(const QString &name) const
    {
        for (W *widget : window->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    void shot(const QString &name);
    void language(const QString &code);
    // A product of shop A written as the superuser; answers its id.
    QString product(const QString &columns, const QString &values);
    // Waits (bounded) until the controller's list holds `count` products.
    bool productsLoaded(int count);
    // Loads the products and waits until the list holds exactly the shop's rows.
    bool loadAllProducts();
    bool hasBar(const QString &text) const;

    kit::Router &router = kit::Router::instance();
    std::shared_ptr<FakeScanner> scanner = std::make_shared<FakeScanner>();
    std::shared_ptr<FakeFileDialog> files = std::make_shared<FakeFileDialog>();
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
};

} // namespace stocktest
