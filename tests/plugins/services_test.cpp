// The Linux behaviour of each plug-in's service.
#include "app_link_plugin.h"
#include "browser_open_plugin.h"
#include "cloud_core_plugin.h"
#include "file_dialog_plugin.h"
#include "print_dialog_plugin.h"
#include "secure_storage_plugin.h"
#include "share_sheet_plugin.h"
#include "sms_code_plugin.h"
#include "user_verification_plugin.h"
#include "visual_order.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QFont>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Records the addresses handed to the desktop instead of starting programs.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Grows with each call to `open`, so a test that reuses one recorder for several cases clears
    // it before each, or the counts would add up.
    QList<QUrl> opened;
public slots:
    // Has to be a slot called `open`: `setUrlHandler` is given the receiver and that name as a
    // string, and the method is looked up at run time, so a rename here would still compile.
    void open(const QUrl &url) { opened << url; }
};

// QCoro::waitFor never returns when the task throws: catch inside and rethrow here.
template<class T> T wait(QCoro::Task<T> task)
{
    // Carries the failure out of the inner coroutine; it stays null when the task completes
    // normally.
    std::exception_ptr error;
    // Optional because there is no value until the task finishes, and `T` may have no default
    // constructor.
    std::optional<T> result;
    // The lambda captures by reference and is a temporary, which is sound here because `waitFor`
    // blocks until the coroutine is done, so both it and the locals outlive the coroutine.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    // Must come before `result` is read: after a throw the optional is empty, and dereferencing it
    // would be undefined behaviour.
    if (error)
        std::rethrow_exception(error);
    // Moved out, so results that cannot be copied work too.
    return std::move(*result);
}

// Tasks without a result need their own overload, since `std::optional<void>` cannot exist. For a
// `Task<>` argument both overloads match equally well and the compiler prefers this one, as it is
// not a template.
void wait(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
}

// Writes the document to a temporary file and returns its bytes, so nothing is left on disk: the
// folder is removed on return, after the content has been read.
QByteArray makePdf(int pages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.pdf");
    {
        // The inner scope ends the painter first and then the writer, in reverse order of
        // declaration. The PDF is complete only once both are gone, so reading it inside the scope
        // would give a truncated file.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            // The writer starts out on its first page, so a new one is asked for only from the
            // second on: 3 pages take two `newPage` calls.
            if (i > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("page %1").arg(i + 1));
        }
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

template<class Dialog> Dialog *waitForDialog()
{
    // Callers start a picker and then come here. `qWaitFor` runs the event loop between checks,
    // which lets the dialog open; after five seconds without a match the result is null, so
    // callers assert on it before use.
    Dialog *found = nullptr;
    const bool seen = QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Visibility matters when a test opens one dialog after another: a closed one that
                // has not been deleted yet is still a top-level widget and must not be taken for
                // the new one.
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    found = d;
            }
            return found != nullptr;
        },
        5000);
    return seen ? found : nullptr;
}

// The engine's side as the pickers see it: a root view the test can delete.
// The text a view draws for `index`, through its delegate.
QString drawnText(const QAbstractItemView *view, const QModelIndex &index)
{
    // The delegate may change the text on its way to the screen, while `index.data()` gives what
    // the model holds. Tests compare the two to show that direction marks are added in drawing and
    // not in the data. Other kinds of delegate fall back to the model's text.
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
    return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
}

// Put in place with `platform::install` before a picker is started and replaced by null at the end
// of the test, so that later tests don't find a shell left over from this one.
class TestShell final : public platform::Shell
{
public:
    explicit TestShell(QWidget *root) : m_root(root) {}
    QWidget *rootView() const override { return m_root; }
    QString assetsPath() const override { return {}; }
    QStringList arguments() const override { return {}; }

private:
    // Does not own the widget. The pointer turns null when a test deletes the root view, so
    // `rootView` then answers null instead of a dangling address.
    QPointer<QWidget> m_root;
};

} // namespace

TEST(BrowserOpen, OpensOnlyWebTelephoneAndMailAddressesAndLocalFolders)
{
    QTemporaryDir local;
    QFile program(QDir(local.path()).filePath(QStringLiteral("run.sh")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // The three encoded addresses are named locals because the table below keeps bare `const char
    // *` pointers into them; temporaries would be gone before the loop runs.
    const QByteArray folder = QUrl::fromLocalFile(local.path()).toEncoded();
    const QByteArray file = QUrl::fromLocalFile(program.fileName()).toEncoded();
    const QByteArray missing = QUrl::fromLocalFile(local.path() + QStringLiteral("/gone")).toEncoded();
    UrlRecorder recorder;
    // The schemes that must be refused get a handler too: if one were let through, it would show
    // up in the recorder instead of starting a program on the machine running the tests.
    for (const char *scheme : {"http", "https", "tel", "mailto", "file", "javascript", "ftp", "korvani"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    // Besides the plain schemes, the table covers an upper-case one, addresses with a scheme and
    // nothing after it, and three kinds of file address: an existing folder opens, while a file
    // and a path that doesn't exist do not.
    const struct
    {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://korvani.example/update", true},
        {"http://example.com", true},
        {"HTTPS://example.com/a?b=c", true},
        {"tel:+212600000000", true},
        {"mailto:contact@example.com", true},
        {"file:///etc/passwd", false},
        {folder.constData(), true},
        {file.constData(), false},
        {missing.constData(), false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"korvani://join", false},
        {"https://", false},
        {"tel:", false},
        {"", false},
    };
    plugins::DesktopBrowserOpen browser;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        recorder.opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        // The answer and the effect are checked together: true must go with exactly one address
        // handed over, and false with none.
        EXPECT_EQ(wait(browser.openUrl(url)), c.opens);
        EXPECT_EQ(recorder.opened.size(), c.opens ? 1 : 0);
    }
    // Handlers are registered for the whole process, and this recorder dies with the test, so each
    // scheme registered above is released again.
    for (const char *scheme : {"http", "https", "tel", "mailto", "file", "javascript", "ftp", "korvani"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(AppLinks, TheFirstLinkOnTheCommandLineIsTheInitialOne)
{
    // The Windows path is the tricky row: its drive letter and colon look like a one-letter
    // scheme, yet it must not count as a link. `file:` addresses are turned down as well, although
    // they are valid URLs.
    const struct
    {
        const char *arg;
        bool link;
    } cases[] = {
        {"korvani://join?code=KV-ABCD-1234", true},
        {"https://korvani.example/shop/1", true},
        {"--verbose", false},
        {"C:\\data\\file.txt", false},
        {"file:///tmp/x", false},
        {"plain words", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plugins::DesktopAppLinks::isLink(QString::fromUtf8(c.arg)), c.link) << c.arg;

    plugins::DesktopAppLinks links({"--verbose", "korvani://a", "https://b.example"});
    ASSERT_TRUE(links.initialLink());
    EXPECT_EQ(*links.initialLink(), QUrl("korvani://a"));
    EXPECT_FALSE(plugins::DesktopAppLinks({"x"}).initialLink());

    QList<QUrl> received;
    // The signal is delivered during `receive` itself, so the list can be checked on the next line
    // without running the event loop.
    QObject::connect(&links, &platform::AppLinks::linkReceived, [&](const QUrl &u) { received << u; });
    links.receive(QUrl("korvani://later"));
    EXPECT_EQ(received, QList<QUrl>{QUrl("korvani://later")});
}

TEST(UnavailableServices, VerificationAndSmsCodeSayTheyCannot)
{
    plugins::UnavailableUserVerification verification;
    EXPECT_FALSE(wait(verification.isDeviceSupported()));
    EXPECT_FALSE(wait(verification.canCheckBiometrics()));
    EXPECT_TRUE(wait(verification.enrolledBiometrics()).isEmpty());
    // Caught by hand instead of with `EXPECT_THROW`, because the code inside the exception matters
    // too. `FAIL` is reached only if `authenticate` returns normally.
    try {
        wait(verification.authenticate("unlock", {}));
        FAIL() << "verification cannot succeed without a system service";
    } catch (const platform::PlatformException &e) {
        EXPECT_EQ(e.code(), "NotAvailable");
    }

    plugins::DesktopSmsCode sms;
    EXPECT_FALSE(sms.isAvailable());
    EXPECT_FALSE(wait(sms.listenForCode()));
}

TEST(CloudCore, NamedAppsWithOptions)
{
    plugins::DesktopCloudCore core;
    const platform::CloudOptions a{"key", "1:app", "proj", "42", "bucket"};
    // Differs from `a` in one field, enough to make a second registration under the same name a
    // conflict.
    platform::CloudOptions b = a;
    b.projectId = "other";

    core.initializeApp(platform::CloudCore::defaultAppName, a);
    // Registering again is accepted while the options are equal; with `b` the same call must throw
    // `duplicate-app`.
    EXPECT_NO_THROW(core.initializeApp(platform::CloudCore::defaultAppName, a)) << "same options again";
    try {
        core.initializeApp(platform::CloudCore::defaultAppName, b);
        FAIL();
    } catch (const platform::PlatformException &e) {
        EXPECT_EQ(e.code(), "duplicate-app");
    }
    // The refused call must leave the first registration as it was. It also shows that
    // `defaultAppName` stands for the literal `[DEFAULT]` used from here on.
    EXPECT_EQ(core.app("[DEFAULT]"), a);
    // The two switches are set to opposite values, so a mix-up between them would show.
    core.setDataCollectionEnabled("[DEFAULT]", false);
    core.setAutomaticResourceManagementEnabled("[DEFAULT]", true);
    EXPECT_FALSE(core.dataCollectionEnabled("[DEFAULT]"));
    EXPECT_TRUE(core.automaticResourceManagementEnabled("[DEFAULT]"));
    EXPECT_EQ(core.appNames(), QStringList{"[DEFAULT]"});
    core.deleteApp("[DEFAULT]");
    EXPECT_FALSE(core.app("[DEFAULT]"));
    // Once deleted the name is unknown, and deleting it again is an error, unlike removing a
    // missing entry from the secure storage.
    EXPECT_THROW(core.deleteApp("[DEFAULT]"), platform::PlatformException);
    EXPECT_THROW(core.setDataCollectionEnabled("missing", true), platform::PlatformException);

    QTemporaryDir assets;
    QFile f(assets.filePath("cloud_core.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The values are those of `a`, so the last check compares all the fields at once.
    f.write(
        R"({"apiKey":"key","appId":"1:app","projectId":"proj","messagingSenderId":"42","storageBucket":"bucket"})");
    // Closing flushes the buffered text to disk; the plug-in reads the file by its path through
    // another handle.
    f.close();
    EXPECT_EQ(plugins::DesktopCloudCore(assets.path()).optionsFromResources(), a);
}

TEST(SecureStorage, MemoryStoreRoundTrip)
{
    plugins::MemoryStore store;
    // A key that was never written reads as no value; it is not an error.
    EXPECT_FALSE(wait(store.read("k")));
    wait(store.write("k", "قيمة"));
    EXPECT_EQ(wait(store.read("k")), QString("قيمة"));
    EXPECT_TRUE(wait(store.contains("k")));
    wait(store.remove("k"));
    EXPECT_FALSE(wait(store.contains("k")));
}

TEST(SecureStorage, KeyringRoundTrip)
{
    // Needs a real keyring, which an ordinary run may not have, so it is skipped unless the
    // variable is set to something.
    if (qEnvironmentVariableIsEmpty("KORVANI_KEYRING_TEST"))
        GTEST_SKIP() << "runs inside its own keyring session (plugins_keyring_test)";
    ASSERT_TRUE(plugins::hasSessionBus());
    plugins::KeychainStore store(QStringLiteral("korvani-test"));
    const QString key = QStringLiteral("sb-localhost-auth-token");
    EXPECT_FALSE(wait(store.read(key)));
    EXPECT_NO_THROW(wait(store.remove(key))) << "removing a missing entry is not a failure";
    // Quotes, braces and Arabic letters in one value: it has to come back unchanged through the
    // keyring's own encoding.
    const QString value = QStringLiteral(R"({"access_token":"x","user":"مرحبا"})");
    wait(store.write(key, value));
    EXPECT_EQ(wait(store.read(key)), value);
    EXPECT_TRUE(wait(store.contains(key)));
    // Writing to an existing key replaces its value; the single `remove` below must then be enough
    // to make the key disappear.
    wait(store.write(key, QStringLiteral("second")));
    EXPECT_EQ(wait(store.read(key)), QString("second"));
    wait(store.remove(key));
    EXPECT_FALSE(wait(store.contains(key)));
}

TEST(ShareSheet, ShowsTheFileInItsFolder)
{
    UrlRecorder recorder;
    // With this handler in place no file manager is started, and the address it would have
    // received can be compared.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QTemporaryDir dir;
    const QString path = dir.filePath("korvani_data_2026-03-15.xlsx");
    {
        // The scope closes the file before it is shared.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    plugins::DesktopShareSheet share;
    wait(share.shareFiles({path}, "Mes données Korvani"));
    // The address opened is the folder's, not the file's: for `<dir>/korvani_data_2026-03-15.xlsx`
    // it is `<dir>`.
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

    // An empty list and a path that doesn't exist are reported with the same code, so callers have
    // one case to handle.
    for (const QStringList &bad : {QStringList{}, QStringList{dir.filePath("missing.xlsx")}}) {
        try {
            wait(share.shareFiles(bad, {}));
            FAIL();
        } catch (const platform::PlatformException &e) {
            EXPECT_EQ(e.code(), "file_not_found");
        }
    }
    QDesktopServices::unsetUrlHandler("file");
}

TEST(FileDialog, PickedImagesAreScaledToFit)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.png");
    const QString small = dir.filePath("small.jpg");
    const QString text = dir.filePath("note.png");
    // Twice the size that the default options allow: 2048 by 1024 comes out as 1024 by 512,
    // keeping the two-to-one shape.
    QImage(2048, 1024, QImage::Format_RGB32).save(big);
    QImage(640, 480, QImage::Format_RGB32).save(small);
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Named like a picture but impossible to decode, to reach the path where no scaling can be
        // done.
        f.write("not an image");
    }
    const platform::ImagePickOptions options;
    const QString scaled = plugins::DesktopFileDialog::prepareImage(big, options);
    // A scaled picture is a new file and the original is left alone, so the test deletes the copy
    // itself.
    EXPECT_NE(scaled, big);
    EXPECT_TRUE(scaled.endsWith(".png"));
    EXPECT_EQ(QImageReader(scaled).size(), QSize(1024, 512));
    QFile::remove(scaled);
    // A picture that already fits, like one that can't be read, comes back under its own path: no
    // copy is made and no error is raised.
    EXPECT_EQ(plugins::DesktopFileDialog::prepareImage(small, options), small);
    EXPECT_EQ(plugins::DesktopFileDialog::prepareImage(text, options), text);
}

TEST(FileDialog, OpenFileGivesTheChoiceOrNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("receipt.png");
    QImage(10, 10, QImage::Format_RGB32).save(path);
    plugins::DesktopFileDialog files;

    // The task starts running at the call and suspends once the dialog is up. It is kept in a
    // variable so that the test can act on the dialog before waiting for the answer.
    auto cancelled = files.openFile("choose", {});
    QFileDialog *d = waitForDialog<QFileDialog>();
    ASSERT_NE(d, nullptr);
    // Closing the dialog is what completes the task; waiting for it any earlier would block for
    // good.
    d->reject();
    EXPECT_FALSE(wait(std::move(cancelled)));

    auto chosen = files.openFile("choose", {});
    d = waitForDialog<QFileDialog>();
    ASSERT_NE(d, nullptr);
    // Keeps to Qt's own widgets, so that `selectFile` and `accept` act on a dialog the test
    // controls.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->selectFile(path);
    // `accept` is protected in `QFileDialog` but public in `QDialog`. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog *>(d)->accept();
    EXPECT_EQ(wait(std::move(chosen)), path);
}

TEST(FileDialog, InARightToLeftWindowNamesReadInTheirOwnOrderAndTheButtonsFit)
{
    QTemporaryDir dir;
    QImage(10, 10, QImage::Format_RGB32).save(dir.filePath("01_start.png"));
    // The layout direction belongs to the whole application, so it is saved here and put back at
    // the end for the tests that follow.
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    auto *root = new QWidget;
    root->resize(360, 640);
    platform::install<platform::Shell>(std::make_shared<TestShell>(root));
    plugins::DesktopFileDialog files;

    auto chosen = files.openFile("choose", {});
    QFileDialog *d = waitForDialog<QFileDialog>();
    ASSERT_NE(d, nullptr);
    d->setDirectory(dir.path());
    // The name is one run isolated from the window's direction: "01_" stays before "start.png".
    QString shown;
    // The file system model lists a folder in the background, so the entry is looked for again on
    // each pass until it turns up.
    const bool listed = QTest::qWaitFor(
        [&] {
            // `listView`, like the other names looked up in these tests, is the object name Qt
            // gives to a widget inside its own file dialog; the lookups depend on Qt keeping it.
            const QAbstractItemView *view = d->findChild<QAbstractItemView *>("listView");
            const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
            for (const QModelIndex &index :
                 view->model()->match(first, Qt::DisplayRole, "01_start", 1, Qt::MatchContains)) {
                shown = drawnText(view, index);
                // The file name field is filled from the model: the name itself.
                EXPECT_EQ(index.data().toString(), QStringLiteral("01_start.png"));
            }
            return !shown.isEmpty();
        },
        5000);
    ASSERT_TRUE(listed);
    // U+2068 opens an isolate that takes its direction from its first strong letter, and U+2069
    // closes it. Without the pair, the leading digits could be moved to the other side of the name
    // in a right-to-left line.
    EXPECT_EQ(shown, QChar(0x2068) + QStringLiteral("01_start.png") + QChar(0x2069));
    // Its buttons are whole, however narrow the app's window.
    for (QAbstractButton *button : d->findChild<QDialogButtonBox *>("buttonBox")->buttons()) {
        // The button's position is relative to its own parent, so it is mapped to the dialog
        // before testing that it lies wholly inside.
        EXPECT_TRUE(d->rect().contains(QRect(button->mapTo(d, QPoint(0, 0)), button->size())))
            << button->text().toStdString();
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
    }
    EXPECT_GE(d->width(), d->minimumSizeHint().width());
    // The order matters: the dialog is closed and the task finished while the root view still
    // exists, then the shell is withdrawn, and only then is the view deleted.
    d->reject();
    EXPECT_FALSE(wait(std::move(chosen)));
    platform::install<platform::Shell>(nullptr);
    delete root;
    QApplication::setLayoutDirection(before);
}

// The picture dialog in the app's language: its words, no shortcut marks, entries that read in
// order and columns that hold them; it opens in the user's pictures, then where the last came from.
TEST(FileDialog, APictureIsPickedInTheAppsWordsFromThePicturesFolderThenTheLastOne)
{
    QTemporaryDir home;
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath("Pictures") && root.mkpath("elsewhere/photos"));
    QImage(10, 10, QImage::Format_RGB32).save(root.filePath("elsewhere/receipt.png"));
    QImage(10, 10, QImage::Format_RGB32).save(root.filePath("Pictures/first.jpg"));
    // The home folder decides where the pictures are and the config folder where the last one used
    // is remembered. Both point into the temporary folder for this test, away from the user's own.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    // Set explicitly because `QSettings` works out its default paths once per process, so a change
    // of environment alone could come too late after an earlier test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("config"));
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    auto *window = new QWidget;
    window->resize(480, 800);
    platform::install<platform::Shell>(std::make_shared<TestShell>(window));

    platform::ImagePickOptions options;
    // Filled by position, so the order has to follow the struct's fields. The `%1` takes the
    // file's suffix: `receipt.png` is later expected to read `ملف PNG`.
    options.texts = {QStringLiteral("اختيار صورة"), QStringLiteral("الصور"), QStringLiteral("اسم الملف:"),
                     QStringLiteral("فتح"),         QStringLiteral("إلغاء"), QStringLiteral("البحث في:"),
                     QStringLiteral("نوع الملف:"),  QStringLiteral("مجلد"),  QStringLiteral("ملف %1"),
                     {}};
    plugins::DesktopFileDialog files;
    auto chosen = files.pickImage(platform::ImageSource::Gallery, options);
    QFileDialog *d = waitForDialog<QFileDialog>();
    ASSERT_NE(d, nullptr);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(root.filePath("Pictures")).canonicalPath());
    EXPECT_EQ(d->windowTitle(), options.texts.title);
    // The filter itself holds the word followed by its patterns, while the combo box shows the
    // word alone.
    EXPECT_TRUE(d->nameFilters().value(0).startsWith(QStringLiteral("الصور (*.jpg")))
        << d->nameFilters().value(0).toStdString();
    EXPECT_EQ(d->findChild<QComboBox *>("fileTypeCombo")->currentText(), QStringLiteral("الصور"));
    for (const auto &[label, text] : {std::pair{QFileDialog::FileName, options.texts.fileName},
                                      std::pair{QFileDialog::Accept, options.texts.open},
                                      std::pair{QFileDialog::Reject, options.texts.cancel},
                                      std::pair{QFileDialog::LookIn, options.texts.lookIn},
                                      std::pair{QFileDialog::FileType, options.texts.fileType}})
        EXPECT_EQ(d->labelText(label), text);
    // An ampersand in a button's text marks its keyboard shortcut, and none may be left in any
    // button of the dialog.
    for (QAbstractButton *button : d->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();

    // The detail view of the other folder: a folder, a picture with its size and date.
    d->setDirectory(root.filePath("elsewhere"));
    auto *tree = d->findChild<QTreeView *>("treeView");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible()) << "sizes, types and dates show";
    QModelIndex folder, picture;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex first = tree->model()->index(0, 0, tree->rootIndex());
            const QModelIndexList folders =
                tree->model()->match(first, Qt::DisplayRole, "photos", 1, Qt::MatchContains);
            const QModelIndexList pictures =
                tree->model()->match(first, Qt::DisplayRole, "receipt", 1, Qt::MatchContains);
            folder = folders.value(0);
            picture = pictures.value(0);
            // A name can be listed before its details are known, so the wait also requires the
            // size column to have text; the checks below read it.
            return folder.isValid() && picture.isValid() &&
                   !picture.siblingAtColumn(1).data().toString().isEmpty();
        },
        5000));
    const auto isolated = [](const QString &text) {
        return text.startsWith(QChar(0x2068)) && text.endsWith(QChar(0x2069));
    };
    // Removes the isolates, so that the wording can be compared apart from the marks around it.
    const auto bare = [](QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)); };
    EXPECT_EQ(bare(drawnText(tree, folder.siblingAtColumn(2))), QStringLiteral("مجلد"));
    EXPECT_EQ(bare(drawnText(tree, picture.siblingAtColumn(2))), QStringLiteral("ملف PNG"));
    const QString size = drawnText(tree, picture.siblingAtColumn(1));
    EXPECT_TRUE(isolated(size)) << "a number and its unit read in order: " << size.toStdString();
    const QString date = drawnText(tree, picture.siblingAtColumn(3));
    EXPECT_TRUE(isolated(date));
    // The expected date comes from the file itself, so the check doesn't depend on when the test
    // runs.
    EXPECT_EQ(bare(date),
              QFileInfo(root.filePath("elsewhere/receipt.png")).lastModified().toString("dd/MM/yyyy HH:mm"));
    // Lets pending layout work run, so the column widths measured below are the settled ones.
    QApplication::processEvents();
    // Each column shown is as wide as what it holds; in a narrow view the date, then the type, give
    // way to the names, never the size.
    const auto *view = static_cast<QAbstractItemView *>(tree);
    EXPECT_FALSE(tree->header()->isSectionHidden(1));
    for (int column = 1; column <= 3; ++column) {
        if (!tree->header()->isSectionHidden(column))
            EXPECT_GE(tree->header()->sectionSize(column), view->sizeHintForColumn(column))
                << "column " << column;
    }
    // The names get all the width they ask for, up to half the view. With a view of 400 pixels,
    // names needing 150 must get 150, and names needing 300 at least 200.
    EXPECT_GE(tree->header()->sectionSize(0),
              std::min(view->sizeHintForColumn(0), tree->viewport()->width() / 2));

    if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
        d->grab().save(shots + QStringLiteral("/file_dialog_picture_ar.png"));
    // Clicked, the picture's own name goes to the file name field.
    // (Found again each time: the listing may still be sorted under the click.)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex first = tree->model()->index(0, 0, tree->rootIndex());
            const QModelIndex row =
                tree->model()->match(first, Qt::DisplayRole, "receipt", 1, Qt::MatchContains).value(0);
            // The rectangle is empty while the row isn't laid out; clicking its centre then would
            // hit nothing useful, so the click waits for the next pass.
            if (row.isValid() && tree->visualRect(row).isValid())
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
            return d->selectedFiles() == QStringList{root.filePath("elsewhere/receipt.png")};
        },
        5000))
        << d->selectedFiles().value(0).toStdString();
    static_cast<QDialog *>(d)->accept();
    EXPECT_EQ(wait(std::move(chosen)), root.filePath("elsewhere/receipt.png"));

    // The next picture is looked for where the last came from.
    auto again = files.pickImage(platform::ImageSource::Gallery, options);
    // Runs the events left over from the first dialog before the next is looked for, since
    // `waitForDialog` accepts any visible file dialog.
    QTest::qWait(0);
    d = waitForDialog<QFileDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(root.filePath("elsewhere")).canonicalPath());
    d->reject();
    EXPECT_FALSE(wait(std::move(again)));

    platform::install<platform::Shell>(nullptr);
    delete window;
    QApplication::setLayoutDirection(before);
    qputenv("HOME", oldHome);
    // `qgetenv` gives a null array for a variable that isn't set and an empty one for a variable
    // set to nothing, so testing for null restores either state exactly.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Records the text the folder chooser draws as its current path.
class PathRecorder final : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // For this element the option is a `QStyleOptionComboBox`, which is what makes the static
        // cast valid. The drawing itself is passed on unchanged.
        if (element == CE_ComboBoxLabel)
            drawn = static_cast<const QStyleOptionComboBox *>(option)->currentText;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because `drawControl` is const in the style interface.
    mutable QString drawn;
};

// The picture dialog over a narrow window, in either direction: no wider than the window, sizes in
// the caller's words, the side bar's names whole, and the folder's path in its own order.
TEST(FileDialog, APictureDialogFitsItsWindowAndReadsInOrder)
{
    QTemporaryDir base;
    // A home whose name is longer than the side bar's own: it lists it.
    const QString home = QDir(base.path()).filePath(QStringLiteral("Ordinateur"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Pictures")));
    {
        QFile f(home + QStringLiteral("/Pictures/small.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Exactly 126 bytes, which the size callback turns into `126 octets` further down.
        f.write(QByteArray(126, 'x'));
    }
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(base.path()).filePath(QStringLiteral("config")).toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir(base.path()).filePath(QStringLiteral("config")));
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    plugins::DesktopFileDialog files;
    // The width differs with the direction, so it also serves to tell the two passes apart in the
    // trace and in the screenshot names.
    for (const auto &[direction, width] :
         {std::pair{Qt::RightToLeft, 520}, std::pair{Qt::LeftToRight, 480}}) {
        SCOPED_TRACE(width);
        QApplication::setLayoutDirection(direction);
        auto *window = new QWidget;
        window->resize(width, 800);
        platform::install<platform::Shell>(std::make_shared<TestShell>(window));
        platform::ImagePickOptions options;
        options.texts.title = QStringLiteral("Choisir une image");
        options.texts.folder = QStringLiteral("Dossier");
        options.texts.fileSize = [](qint64 bytes) { return QStringLiteral("%1 octets").arg(bytes); };
        auto chosen = files.pickImage(platform::ImageSource::Gallery, options);
        QFileDialog *d = waitForDialog<QFileDialog>();
        ASSERT_NE(d, nullptr);
        QApplication::processEvents();

        EXPECT_LE(d->width(), width) << "no wider than its window";
        // Fitting the window must not be bought by squeezing the dialog below what its contents
        // need.
        EXPECT_GE(d->width(), d->minimumSizeHint().width());

        // Sizes in the caller's words, as one run.
        auto *tree = d->findChild<QTreeView *>("treeView");
        ASSERT_NE(tree, nullptr);
        QModelIndex picture;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex first = tree->model()->index(0, 0, tree->rootIndex());
                picture =
                    tree->model()->match(first, Qt::DisplayRole, "small", 1, Qt::MatchContains).value(0);
                return picture.isValid() && !picture.siblingAtColumn(1).data().toString().isEmpty();
            },
            5000));
        EXPECT_EQ(drawnText(tree, picture.siblingAtColumn(1)),
                  QChar(0x2068) + QStringLiteral("126 octets") + QChar(0x2069));

        // Under a larger font (an application's style sheet) the names keep their room: the date
        // and then the type give way, never the names.
        const QFont plain = tree->font();
        QFont large = plain;
        large.setPixelSize(26);
        tree->setFont(large);
        // The columns are fitted again through events after the font changes, so the width is
        // polled. It is compared with the name measured in the large font.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return tree->header()->sectionSize(0) >=
                       tree->fontMetrics().horizontalAdvance(QStringLiteral("small.png"));
            },
            5000))
            << "names get " << tree->header()->sectionSize(0) << " of " << tree->viewport()->width();
        EXPECT_FALSE(tree->header()->isSectionHidden(1)) << "the size stays";
        // The ordinary font is put back so that the remaining checks and the screenshot see the
        // usual layout.
        tree->setFont(plain);

        // The side bar holds its longest name.
        auto *sidebar = d->findChild<QListView *>("sidebar");
        ASSERT_NE(sidebar, nullptr);
        // Exactly one match: the home folder must be listed, and not twice.
        EXPECT_TRUE(sidebar->model()
                        ->match(sidebar->model()->index(0, 0), Qt::DisplayRole, "Ordinateur",
                                1, Qt::MatchExactly)
                        .size() == 1);
        EXPECT_GE(sidebar->viewport()->width(),
                  static_cast<QAbstractItemView *>(sidebar)->sizeHintForColumn(0));

        // The path reads from its leading slash, left to right.
        auto *lookIn = d->findChild<QComboBox *>("lookInCombo");
        ASSERT_NE(lookIn, nullptr);
        PathRecorder recorder;
        lookIn->setStyle(&recorder);
        // `repaint` draws at once, unlike `update`, so the recorder already holds the text on the
        // next line.
        lookIn->repaint();
        ASSERT_FALSE(recorder.drawn.isEmpty());
        // The recorded string is in logical order, so it is first put in the order seen on screen.
        // Without isolation, `/home/x` in a right-to-left line would show as `home/x/`, its first
        // slash moved to the far end; the two checks below rule that out.
        const QString path = testsupport::visualOrder(recorder.drawn, direction, lookIn->font());
        EXPECT_TRUE(path.startsWith(QLatin1Char('/'))) << path.toStdString();
        EXPECT_FALSE(path.endsWith(QLatin1Char('/'))) << path.toStdString();
        if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
            d->grab().save(shots + QStringLiteral("/file_dialog_%1.png").arg(width));
        // A widget doesn't own its style and the recorder is a local of this pass, so the combo
        // box must let go of it before the scope ends.
        lookIn->setStyle(nullptr);

        d->reject();
        EXPECT_FALSE(wait(std::move(chosen)));
        platform::install<platform::Shell>(nullptr);
        delete window;
    }
    QApplication::setLayoutDirection(before);
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Opened straight into the folder the last picture came from, the dialog shows before that
// folder's files are listed: when they come in, the long names get their room (the date, then the
// type, give way) in either direction, not only once the dialog is resized.
TEST(FileDialog, LongNamesListedAfterTheDialogOpensGetTheirRoom)
{
    QTemporaryDir base;
    const QDir root(base.path());
    ASSERT_TRUE(root.mkpath("home/Pictures"));
    const QStringList names{QStringLiteral("receipt_2026-03-14_counter_front_shelf_left.png"),
                            QStringLiteral("receipt_2026-03-15_delivery_from_the_wholesaler.png"),
                            QStringLiteral("shop_front_after_the_new_sign_was_put_up.jpg")};
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", root.filePath("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("config"));
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    plugins::DesktopFileDialog files;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        // Each direction has a folder of its own, so the second pass also starts from an empty
        // listing instead of finding the first pass's files.
        const QString folder = root.filePath(direction == Qt::RightToLeft ? "rtl" : "ltr");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Stands in for an earlier pick by writing the remembered folder directly. It has to
        // follow `setPath`, so that it lands in the temporary settings, and precede `pickImage`,
        // which reads it.
        QSettings().setValue(QStringLiteral("file_dialog/picture_folder"), folder);
        QApplication::setLayoutDirection(direction);
        auto *window = new QWidget;
        window->resize(480, 800);
        platform::install<platform::Shell>(std::make_shared<TestShell>(window));
        // Sizes and types in few letters: no column but the names' grows when the files come in.
        platform::ImagePickOptions options;
        options.texts.fileKind = QStringLiteral("%1");
        // The files below hold 3000 bytes, so their size reads `3K`.
        options.texts.fileSize = [](qint64 bytes) { return QStringLiteral("%1K").arg(bytes / 1000); };
        auto chosen = files.pickImage(platform::ImageSource::Gallery, options);
        QFileDialog *d = waitForDialog<QFileDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(folder).canonicalPath());
        auto *tree = d->findChild<QTreeView *>("treeView");
        ASSERT_NE(tree, nullptr);
        // Shown and fitted to its empty listing first.
        QTest::qWait(50);
        for (const QString &name : names) {
            QFile f(QDir(folder).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, 'x'));
        }
        // Waits for all three rows and for the first one's size, so that the widths are judged on
        // a filled listing.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return tree->model()->rowCount(tree->rootIndex()) == int(names.size()) &&
                       !tree->model()->index(0, 1, tree->rootIndex()).data().toString().isEmpty();
            },
            5000));
        int longest = 0;
        for (const QString &name : names)
            longest = std::max(longest, tree->fontMetrics().horizontalAdvance(name));
        // Guards the test itself: with names shorter than half the view, the width check below
        // would say nothing about names lacking room.
        ASSERT_GT(longest, tree->viewport()->width() / 2) << "names longer than half the view";
        // Half the view for the names; the size always stays, as wide as it needs.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tree->header()->sectionSize(0) >= tree->viewport()->width() / 2; }, 5000))
            << "names get " << tree->header()->sectionSize(0) << " of " << tree->viewport()->width();
        EXPECT_FALSE(tree->header()->isSectionHidden(1)) << "the size stays";
        EXPECT_GE(tree->header()->sectionSize(1),
                  static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(1));
        if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
            d->grab().save(shots + QStringLiteral("/file_dialog_long_names_%1.png")
                                       .arg(direction == Qt::RightToLeft ? "rtl" : "ltr"));
        d->reject();
        EXPECT_FALSE(wait(std::move(chosen)));
        platform::install<platform::Shell>(nullptr);
        delete window;
    }
    QApplication::setLayoutDirection(before);
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(Pickers, AnswerNothingWhenTheDialogGoesAwayWithItsParent)
{
    plugins::DesktopFileDialog files;
    plugins::DesktopPrintDialog printing;
    const QByteArray pdf = makePdf(1);
    // Each answers true when the picker gave nothing (none, or false for printing).
    const struct
    {
        const char *what;
        // Each lambda is a coroutine that reaches its captures through the lambda object. Keeping
        // it in the table lets it outlive the task it starts, as do the plug-ins and the PDF
        // declared above.
        std::function<QCoro::Task<bool>()> pick;
    } cases[] = {
        {"open", [&]() -> QCoro::Task<bool> { co_return !co_await files.openFile("choose", {}); }},
        {"save", [&]() -> QCoro::Task<bool> { co_return !co_await files.saveFile("save", "a.xlsx"); }},
        {"image",
         [&]() -> QCoro::Task<bool> {
             co_return !co_await files.pickImage(platform::ImageSource::Gallery, {});
         }},
        {"print", [&]() -> QCoro::Task<bool> { co_return !co_await printing.printPdf(pdf, "receipt"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *root = new QWidget;
        platform::install<platform::Shell>(std::make_shared<TestShell>(root));
        // Three states: empty while the picker hasn't answered, then true for nothing picked or
        // false for a result.
        std::optional<bool> nothing;
        // Named, not called on the spot as a temporary: the coroutine stays suspended while the
        // dialog is open and still uses the captures held in this object.
        auto caller = [&]() -> QCoro::Task<> { nothing = co_await c.pick(); };
        auto task = caller();
        // Searched among the root's children, which also proves that the dialog belongs to the
        // view about to be deleted.
        const bool opened = QTest::qWaitFor([&] { return !root->findChildren<QDialog *>().isEmpty(); }, 5000);
        EXPECT_TRUE(opened);
        // The engine stopping deletes its view, and the dialog with it.
        delete root;
        // Polled with a limit instead of using `wait`, so a picker that never resumes fails the
        // test rather than hanging it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nothing.has_value(); }, 5000)) << "never answered";
        EXPECT_EQ(nothing, true);
        // The shell outlives its view here; by now its `rootView` answers null, and the next case
        // installs a fresh one.
        platform::install<platform::Shell>(nullptr);
    }
}

#include "services_test.moc"
