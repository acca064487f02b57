#pragma once

#include <QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class FileDialog;
}
class SupabaseService;

// Image picking with its checks, and the uploads to the four public buckets. A picked image is
// decoded and encoded again (fit within 1024 x 1024, quality 85), so whatever bytes the chosen
// file held, only a clean image is ever uploaded.
class StorageService
{
public:
    static constexpr qint64 maxImageBytes = 5242880; // 5 MiB
    static constexpr int maxImageSide = 1024;
    static constexpr int imageQuality = 85;

    // `dialog` null: the installed platform file dialog.
    explicit StorageService(SupabaseService &supabase,
                            std::shared_ptr<platform::FileDialog> dialog = nullptr);

    // The picked image (a file of this service's own), or none when the user cancelled. Raises a
    // runtime_error whose text is "invalid_image_type", "invalid_image" or "image_too_large".
    QCoro::Task<std::optional<QString>> pickImage(bool fromCamera = false);

    // Each answers the uploaded image's public address; failures pass to the caller.
    QCoro::Task<QString> uploadShopPhoto(QString file, QString shopId);
    QCoro::Task<QString> uploadProfilePhoto(QString file, QString userId);
    QCoro::Task<QString> uploadFeedbackImage(QString file, QString userId);
    QCoro::Task<QString> uploadExpenseReceipt(QString file, QString shopId);
    QCoro::Task<QString> uploadPaymentReceipt(QString customerId, QString file);
    QCoro::Task<QString> uploadMessageImage(QString customerId, QString file, QString shopId);
    QCoro::Task<QString> uploadProductPhoto(QString file, QString productId, QString shopId);

    // The lower-cased text after the last "." of `path`; empty when there is none.
    static QString extensionOf(const QString &path);
    static bool isAcceptedExtension(const QString &extension);
    // "image/png", "image/webp", else "image/jpeg".
    static QString contentTypeFor(const QString &extension);

private:
    // `objectPath(ms, ext)` builds the path inside `bucket`.
    QCoro::Task<QString> upload(QString bucket, QString file,
                                std::function<QString(const QString &ms, const QString &ext)> objectPath);
    QString reencode(const QString &path, const QString &extension);

    SupabaseService &m_supabase;
    std::shared_ptr<platform::FileDialog> m_dialog;
    std::unique_ptr<QTemporaryDir> m_picked;
    int m_pickCount = 0;
};
