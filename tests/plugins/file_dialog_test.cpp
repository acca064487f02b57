// The picture dialog as a user meets it again: a picture chosen from a folder, then the dialog
// opened once more, straight into that folder, under the app's look and in its words.
#include "data/backend/supabase_service.h"
#include "data/services/storage_service.h"
#include "dialog_look.h"
#include "file_dialog_plugin.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace file_dialog_test {

std::optional<QString> picked(QCoro::Task<std::optional<QString>> task)
{
    std::optional<QString> result;
    QCoro::waitFor([&]() -> QCoro::Task<> { result = co_await std::move(task); }());
    return result;
}

// Each name as the view draws it: whether its text had the room it needs within its cell and
// within the view, from what the style is asked to draw.
class NameReader final : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
        const auto *view = qobject_cast<const QAbstractScrollArea *>(widget);
        if (element == CE_ItemViewItem && item && item->index.column() == 0 && view) {
            // Within its cell and within what the view shows.
            const QRect text = subElementRect(SE_ItemViewItemText, item, widget) & view->viewport()->rect();
            const int margin = pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
            const int room = text.width() - 2 * margin;
            QString name = item->text;
            name.remove(QChar(0x2068)).remove(QChar(0x2069));
            // A view that wraps lays the name out on as many lines as it needs within the cell.
            QStringList lines = item->features.testFlag(QStyleOptionViewItem::WrapText)
                                    ? wrapped(item->text, item->font, room)
                                    : QStringList{item->text};
            int widest = 0;
            for (const QString &line : lines)
                widest = std::max(widest, item->fontMetrics.horizontalAdvance(line));
            whole[name] = widest <= room && int(lines.size()) * item->fontMetrics.height() <= text.height();
            lineCount[name] = int(lines.size());
            if (!whole[name])
                lines.last() = item->fontMetrics.elidedText(lines.last(), item->textElideMode, room);
            shown[name] = lines.join(QStringLiteral(" / "));
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::map<QString, QString> shown;
    mutable std::map<QString, bool> whole;
    mutable std::map<QString, int> lineCount;

private:
    // The lines `text` breaks into at word boundaries within `width`.
    static QStringList wrapped(const QString &text, const QFont &font, int width)
    {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }
};

// Waits (at most 5 s) until each name is drawn whole, on one line unless no more room can be had:
// the dialog takes the whole width of its window (`room`) and the type and date gave way; else
// says how they were drawn.
::testing::AssertionResult namesReadWhole(const QFileDialog *d, QTreeView *tree, const QStringList &names,
                                          int room)
{
    // Laid out for them first, as the dialog is left (a style set on the view lays it out anew).
    QHeaderView *header = tree->header();
    const bool laidOut = QTest::qWaitFor(
        [&] {
            return header->sectionSize(0) >= static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0) ||
                   (d->width() >= room && header->isSectionHidden(2) && header->isSectionHidden(3));
        },
        5000);
    if (!laidOut)
        return ::testing::AssertionFailure()
               << "not laid out for its names: dialog " << d->width() << " px in " << room << ", names "
               << header->sectionSize(0) << " of " << tree->viewport()->width();
    NameReader reader;
    tree->setStyle(&reader);
    const auto read = [&] {
        return std::all_of(names.begin(), names.end(), [&](const QString &name) {
            return reader.whole[name] &&
                   (reader.lineCount[name] == 1 || (d->width() >= room && tree->header()->isSectionHidden(2) &&
                                                     tree->header()->isSectionHidden(3)));
        });
    };
    const bool whole = QTest::qWaitFor(
        [&] {
            tree->viewport()->repaint();
            return read();
        },
        5000);
    tree->setStyle(nullptr);
    if (whole)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "dialog " << d->width() << " px in " << room << ", names " << tree->header()->sectionSize(0)
            << " of " << tree->viewport()->width() << ":";
    for (const QString &name : names)
        failure << " \"" << reader.shown[name].toStdString() << "\"";
    return failure;
}

// A home with a folder "shop" holding pictures of these names: the dialog starts in that home.
class PictureHome
{
public:
    explicit PictureHome(const QStringList &names) : m_shop(m_home.folder(QStringLiteral("shop")))
    {
        for (const QString &name : names)
            QImage(8, 8, QImage::Format_RGB32).save(QDir(m_shop).filePath(name), "PNG");
    }
    QString shop() const { return m_shop; }

private:
    dialog_look::TemporaryHome m_home;
    QString m_shop;
};

} // namespace file_dialog_test

using namespace file_dialog_test;

// Chosen once from a folder of long names, the dialog opens there the next time: each name reads
// whole, in either language, in a dialog no wider than the app's window.
TEST(FileDialogAsUsed, OpenedAgainInTheLastFolderTheLongNamesReadWhole)
{
    const struct
    {
        const char *language;
        int width;
        QStringList names;
    } cases[] = {
        {"fr",
         640,
         {QStringLiteral("photo du rayon des épices et des conserves au fond de la boutique.png"),
          QStringLiteral("reçu virement bancaire du fournisseur décembre 2026.png"),
          QStringLiteral("logo.png")}},
        {"ar",
         640,
         {QStringLiteral("صورة رف التوابل والمعلبات والحلويات في واجهة المتجر الجديدة.png"),
          QStringLiteral("إيصال تحويل بنكي إلى المورد لشهر ديسمبر 2026.png"), QStringLiteral("logo.png")}},
        // A phone-wide window: too narrow for the longest on one line.
        {"fr",
         480,
         {QStringLiteral("photo du rayon des épices et des conserves au fond de la boutique.png"),
          QStringLiteral("logo.png")}},
        {"ar",
         480,
         {QStringLiteral("صورة رف التوابل والمعلبات والحلويات في واجهة المتجر الجديدة.png"),
          QStringLiteral("logo.png")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2 px").arg(QLatin1String(c.language)).arg(c.width).toStdString());
        PictureHome place(c.names);
        const QString shop = place.shop();
        dialog_look::AppWindow window(QString::fromLatin1(c.language), c.width);
        StorageService storage(SupabaseService::instance(), std::make_shared<plugins::DesktopFileDialog>());

        // First time: home. The folder opened with a double click, the picture clicked, then Open.
        auto first = storage.pickImage();
        QFileDialog *d = dialog_look::shownDialog<QFileDialog>();
        ASSERT_NE(d, nullptr);
        auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        const auto rowOf = [&](const QString &name) {
            const QModelIndex top = tree->model()->index(0, 0, tree->rootIndex());
            return tree->model()->match(top, Qt::DisplayRole, name, 1, Qt::MatchExactly).value(0);
        };
        // (Found again each time: the listing may still be sorted under the click.)
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect row = tree->visualRect(rowOf(QStringLiteral("shop")));
                if (row.isValid())
                    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
                return QDir(d->directory()).canonicalPath() == QDir(shop).canonicalPath();
            },
            5000))
            << d->directory().path().toStdString();
        // Its long names as they come in: whole, the dialog widened for them while its window has room.
        EXPECT_TRUE(namesReadWhole(d, tree, c.names, window.widget()->width())) << "the first visit";
        EXPECT_LE(d->width(), window.widget()->width());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect row = tree->visualRect(rowOf(c.names.first()));
                if (row.isValid())
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
                return d->selectedFiles() == QStringList{QDir(shop).filePath(c.names.first())};
            },
            5000));
        QAbstractButton *open = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(picked(std::move(first)).has_value());

        // Again: straight into that folder, its names read as drawn.
        auto again = storage.pickImage();
        d = dialog_look::shownDialog<QFileDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(shop).canonicalPath());
        tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        EXPECT_TRUE(namesReadWhole(d, tree, c.names, window.widget()->width())) << "opened again";
        EXPECT_LE(d->width(), window.widget()->width());
        // The side bar within its splitter, its frame line seen on either side.
        auto *sidebar = d->findChild<QListView *>(QStringLiteral("sidebar"));
        auto *splitter = d->findChild<QSplitter *>(QStringLiteral("splitter"));
        ASSERT_TRUE(sidebar && splitter);
        EXPECT_TRUE(splitter->rect().contains(sidebar->geometry()));
        const QImage shown = d->grab().toImage();
        const QRect bar(sidebar->mapTo(d, QPoint(0, 0)), sidebar->size());
        const int middle = bar.center().y();
        EXPECT_EQ(shown.pixel(bar.left(), middle), shown.pixel(bar.right(), middle))
            << "the side bar's frame lines differ: " << bar.left() << " and " << bar.right();
        if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
            shown.save(
                shots +
                QStringLiteral("/file_dialog_again_%1_%2.png").arg(QLatin1String(c.language)).arg(c.width));
        d->reject();
        EXPECT_FALSE(picked(std::move(again)).has_value());
    }
}

// A folder's path typed into the name field, then Enter, on the first visit: the dialog goes into
// it, its button keeps the app's word for opening, without a shortcut mark, and it widens for the
// folder's long names as its window allows, in either language.
TEST(FileDialogAsUsed, AFolderTypedIntoTheNameFieldKeepsTheButtonsWordAndWidensForItsNames)
{
    const struct
    {
        const char *language;
        QStringList names;
    } cases[] = {
        {"fr",
         {QStringLiteral("photo du rayon des épices et des conserves au fond de la boutique.png"),
          QStringLiteral("logo.png")}},
        {"ar",
         {QStringLiteral("صورة رف التوابل والمعلبات والحلويات في واجهة المتجر الجديدة.png"),
          QStringLiteral("logo.png")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        PictureHome place(c.names);
        dialog_look::AppWindow window(QString::fromLatin1(c.language), 640);
        StorageService storage(SupabaseService::instance(), std::make_shared<plugins::DesktopFileDialog>());
        auto pick = storage.pickImage();
        QFileDialog *d = dialog_look::shownDialog<QFileDialog>();
        ASSERT_NE(d, nullptr);
        QPushButton *open = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        const QString word = open->text();
        EXPECT_FALSE(word.contains(QLatin1Char('&'))) << word.toStdString();
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, place.shop() + QLatin1Char('/'));
        // Typed as a user types, the folder's files are listed for the completion before Enter.
        const auto *files = d->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
        ASSERT_NE(files, nullptr);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return files->rowCount(files->index(place.shop())) == int(c.names.size()); }, 5000));
        // The words it shows: read as it is drawn.
        const auto shown = [&] {
            open->grab();
            return open->text().toStdString();
        };
        EXPECT_EQ(shown(), word.toStdString()) << "with the folder typed";
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QDir(d->directory()).canonicalPath() == QDir(place.shop()).canonicalPath(); }, 5000))
            << d->directory().path().toStdString();
        auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(namesReadWhole(d, tree, c.names, window.widget()->width()));
        EXPECT_LE(d->width(), window.widget()->width());
        EXPECT_EQ(shown(), word.toStdString()) << "once in the folder";
        d->reject();
        EXPECT_FALSE(picked(std::move(pick)).has_value());
    }
}
