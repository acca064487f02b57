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
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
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
            if (!whole[name])
                lines.last() = item->fontMetrics.elidedText(lines.last(), item->textElideMode, room);
            shown[name] = lines.join(QStringLiteral(" / "));
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::map<QString, QString> shown;
    mutable std::map<QString, bool> whole;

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
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2 px").arg(QLatin1String(c.language)).arg(c.width).toStdString());
        // A home of a short path, as most are: the dialog is not widened by its path.
        QTemporaryDir base(QDir::tempPath() + QStringLiteral("/kvXXXXXX"));
        const QDir root(base.path());
        const QString home = root.filePath(QStringLiteral("home"));
        const QString shop = QDir(home).filePath(QStringLiteral("shop"));
        ASSERT_TRUE(QDir().mkpath(shop));
        for (const QString &name : c.names)
            ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QDir(shop).filePath(name), "PNG"));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root.filePath(QStringLiteral("config")));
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
        NameReader reader;
        tree->setStyle(&reader);
        const bool whole = QTest::qWaitFor(
            [&] {
                tree->viewport()->repaint();
                return std::all_of(c.names.begin(), c.names.end(),
                                   [&](const QString &name) { return reader.whole[name]; });
            },
            5000);
        for (const QString &name : c.names)
            EXPECT_TRUE(reader.whole[name]) << "reads \"" << reader.shown[name].toStdString() << "\"";
        EXPECT_TRUE(whole) << "dialog " << d->width() << " px, names " << tree->header()->sectionSize(0)
                           << " of " << tree->viewport()->width();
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
        tree->setStyle(nullptr);
        d->reject();
        EXPECT_FALSE(picked(std::move(again)).has_value());
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
