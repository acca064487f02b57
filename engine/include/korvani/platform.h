// Platform services the application uses: one interface per plug-in, installed by the plug-ins
// (or by tests, as fakes) and looked up by the application through platform::find<T>().
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#if defined(_WIN32)
#if defined(KORVANI_PLATFORM_BUILD)
#define KORVANI_PLATFORM_API __declspec(dllexport)
#else
#define KORVANI_PLATFORM_API __declspec(dllimport)
#endif
#else
#define KORVANI_PLATFORM_API __attribute__((visibility("default")))
#endif

class QWidget;

namespace platform {

// A platform operation that failed; what() reads "PlatformException(code: <c>, message: <m>)".
class KORVANI_PLATFORM_API PlatformException : public std::exception
{
public:
    PlatformException(QString code, QString message = {});
    const char *what() const noexcept override;
    QString toString() const;
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
    std::string m_what;
};

// The engine's side: the root view the application fills, the project it runs and what the
// host's window tells of the application.
class KORVANI_PLATFORM_API Shell : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *serviceKey = "shell";
    ~Shell() override;
    virtual QWidget *rootView() const = 0;
    virtual QString assetsPath() const = 0;
    virtual QStringList arguments() const = 0;

    // From the messages of a host's own top-level window (the view is a child of it, so Qt
    // does not see that window minimised or hidden): Qt::ApplicationHidden while it is minimised
    // or hidden, Qt::ApplicationInactive while shown without the focus, otherwise
    // Qt::ApplicationActive. Stays Active under a host that shows the view as its own window.
    Qt::ApplicationState hostState() const { return m_hostState; }
    // The engine's side; emits hostStateChanged on a change.
    void setHostState(Qt::ApplicationState state);

signals:
    void hostStateChanged(Qt::ApplicationState state);

private:
    Qt::ApplicationState m_hostState = Qt::ApplicationActive;
};

// Links handed to the application (on the desktop: addresses given on the command line).
class KORVANI_PLATFORM_API AppLinks : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *serviceKey = "app_links";
    ~AppLinks() override;
    virtual std::optional<QUrl> initialLink() const = 0;
signals:
    void linkReceived(const QUrl &link);
};

enum class ImageSource { Gallery, Camera };

// A file dialog's own words, in the interface language, without keyboard-shortcut marks. Empty
// ones keep the toolkit's; a system dialog localised by the system may ignore them all.
struct FileDialogTexts
{
    QString title;
    QString filterName; // shown before the patterns: "<name> (*.jpg ...)"
    QString fileName;   // the label of the file name field
    QString open;
    QString cancel;
    QString lookIn;   // the label of the folder chooser
    QString fileType; // the label of the type filter
    QString folder;   // the type of a folder
    QString fileKind; // the type of a file, "%1" its extension in capitals
    // How a file's size reads, from its bytes, in the caller's words and digits.
    std::function<QString(qint64 bytes)> fileSize;
};

struct ImagePickOptions
{
    int maxWidth = 1024;
    int maxHeight = 1024;
    int quality = 85;
    bool preferRearCamera = true;
    FileDialogTexts texts;
};

// File selection dialogs and image picking.
class KORVANI_PLATFORM_API FileDialog
{
public:
    static constexpr const char *serviceKey = "file_dialog";
    virtual ~FileDialog();
    // The chosen file's path, or none when the user cancelled or the dialog went away (its
    // parent view was deleted).
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) = 0;
    // The picked image, scaled down to fit and re-encoded as asked, or none as for openFile.
    virtual QCoro::Task<std::optional<QString>> pickImage(ImageSource source, ImagePickOptions options) = 0;
};

struct CloudOptions
{
    QString apiKey;
    QString appId;
    QString projectId;
    QString messagingSenderId;
    QString storageBucket;
    bool operator==(const CloudOptions &) const = default;
};

// The core of the cloud messaging client: named apps with their options.
class KORVANI_PLATFORM_API CloudCore
{
public:
    static constexpr const char *serviceKey = "cloud_core";
    static constexpr const char *defaultAppName = "[DEFAULT]";
    virtual ~CloudCore();
    // Initialising a name again with other options fails with code "duplicate-app".
    virtual void initializeApp(const QString &name, const CloudOptions &options) = 0;
    virtual std::optional<CloudOptions> app(const QString &name) const = 0;
    virtual QStringList appNames() const = 0;
    virtual std::optional<CloudOptions> optionsFromResources() const = 0;
    virtual void setDataCollectionEnabled(const QString &name, bool enabled) = 0;
    virtual void setAutomaticResourceManagementEnabled(const QString &name, bool enabled) = 0;
    virtual void deleteApp(const QString &name) = 0;
};

// The secure key-value store, encrypted at rest. Failures throw PlatformException.
class KORVANI_PLATFORM_API SecureStore
{
public:
    static constexpr const char *serviceKey = "secure_storage";
    virtual ~SecureStore();
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<bool> contains(QString key) = 0;
};

struct VerificationOptions
{
    bool useErrorDialogs = true;
    bool stickyAuth = true;
    bool sensitiveTransaction = true;
    bool biometricOnly = false;
};

// The system's user verification (biometrics or the system's own prompt).
class KORVANI_PLATFORM_API UserVerification
{
public:
    static constexpr const char *serviceKey = "user_verification";
    virtual ~UserVerification();
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<QStringList> enrolledBiometrics() = 0;
    // Whether the user proved who they are; throws PlatformException when unavailable.
    virtual QCoro::Task<bool> authenticate(QString reason, VerificationOptions options) = 0;
};

// Printing PDF documents through the system print dialog.
class KORVANI_PLATFORM_API PrintDialog
{
public:
    static constexpr const char *serviceKey = "print_dialog";
    virtual ~PrintDialog();
    // True when the document was sent to a printer, false when the user cancelled or the dialog
    // went away (its parent view was deleted).
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

// The system share sheet.
class KORVANI_PLATFORM_API ShareSheet
{
public:
    static constexpr const char *serviceKey = "share_sheet";
    virtual ~ShareSheet();
    virtual QCoro::Task<> shareFiles(QStringList paths, QString text) = 0;
};

// One-time-code autofill from a received text message.
class KORVANI_PLATFORM_API SmsCode
{
public:
    static constexpr const char *serviceKey = "sms_code";
    virtual ~SmsCode();
    virtual bool isAvailable() const = 0;
    // The received code, or none when nothing can arrive.
    virtual QCoro::Task<std::optional<QString>> listenForCode() = 0;
};

// Opening addresses in an external application (browser, dialler, mail client).
class KORVANI_PLATFORM_API BrowserOpen
{
public:
    static constexpr const char *serviceKey = "browser_open";
    virtual ~BrowserOpen();
    // False when the address is refused or no application could open it.
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

namespace detail {
KORVANI_PLATFORM_API void install(const char *key, std::shared_ptr<void> service);
KORVANI_PLATFORM_API std::shared_ptr<void> find(const char *key);
} // namespace detail

// Installs (or with nullptr removes) the service of its kind, replacing an earlier one.
template<class T> void install(std::shared_ptr<T> service)
{
    detail::install(T::serviceKey, std::static_pointer_cast<void>(std::move(service)));
}

// The installed service of a kind, or nullptr.
template<class T> std::shared_ptr<T> find()
{
    return std::static_pointer_cast<T>(detail::find(T::serviceKey));
}

// Removes every installed service (the engine does this when it ends).
KORVANI_PLATFORM_API void uninstallAll();

} // namespace platform
