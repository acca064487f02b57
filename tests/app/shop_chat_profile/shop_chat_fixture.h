#pragma once

// The shop's screens of the orders fixture plus the conversation list and the chat, a file dialog
// that answers as told, and helpers that write messages as the database owner.
#include "shop_orders_fixture.h"

#include "korvani/platform.h"

#include <QTemporaryDir>

namespace chattest {

class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        ++picks;
        co_return answer;
    }
    std::optional<QString> answer;
    int picks = 0;
};

class ShopChatTest : public shopscreens::ShopScreensTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A message of shop A's conversation with customer U written `minutesAgo` ago; answers its id.
    // `sender` is "{A}" or "{U}"; empty content or image go as null.
    QString message(const QString &sender, const QString &content, int minutesAgo, const QString &image = {},
                    const QString &shop = QStringLiteral("{A}"),
                    const QString &customer = QStringLiteral("{U}"));
    QString writePhoto();

    std::shared_ptr<FakeFileDialog> files = std::make_shared<FakeFileDialog>();
    QTemporaryDir dir;
};

} // namespace chattest
