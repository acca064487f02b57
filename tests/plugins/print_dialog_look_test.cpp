// The print dialog as the app shows it, in either language.
#include "dialog_look.h"
#include "print_dialog_plugin.h"
#include "visual_order.h"
#include "wait.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextItem>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace print_dialog_look_test {

QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("receipt"));
    }
    return bytes;
}

// The texts a widget draws, each with where it lands and what of it the painter's clip lets show,
// in the widget's coordinates.
class DrawnTexts final : public QPaintDevice
{
public:
    struct Run
    {
        QString text;
        QRectF place;
        QRectF shown;
        Qt::LayoutDirection direction;
        QFont font;
        // Laid out right to left within itself (an Arabic word), else left to right.
        bool rightToLeft;
    };

    explicit DrawnTexts(QWidget *widget) : m_size(widget->size()) { widget->render(this); }

    QList<Run> runs() const { return m_engine.runs; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // Shapes are not read (the defaults of the two call each other).
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            const QTransform transform = painter()->transform();
            const QRectF place = transform.mapRect(
                QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
            const QRectF clip =
                painter()->hasClipping() ? transform.mapRect(painter()->clipBoundingRect()) : place;
            // Qt lays a text drawn without a direction out in the application's.
            const Qt::LayoutDirection direction = painter()->layoutDirection() == Qt::LayoutDirectionAuto
                                                      ? QGuiApplication::layoutDirection()
                                                      : painter()->layoutDirection();
            runs.append({item.text(), place, place & clip, direction, painter()->font(),
                         item.renderFlags().testFlag(QTextItem::RightToLeft)});
        }
        Type type() const override { return User; }
        QList<Run> runs;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The texts drawn in the field from left to right, when each shows whole and they read as the
// path whole or as its start and its file name with folders between left out; else none.
std::optional<QString> readablePath(QList<DrawnTexts::Run> runs, const QString &path)
{
    std::stable_sort(runs.begin(), runs.end(), [](const DrawnTexts::Run &a, const DrawnTexts::Run &b) {
        return a.place.left() < b.place.left();
    });
    QString shown;
    for (const DrawnTexts::Run &run : runs) {
        if (run.text.trimmed().isEmpty())
            continue;
        if (run.shown.width() + 0.5 < run.place.width())
            return std::nullopt;
        shown += testsupport::visualOrder(run.text, run.direction, run.font);
    }
    if (shown == path)
        return shown;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    const QString start = shown.left(cut), end = shown.mid(cut + 1);
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')));
    if (cut > 0 && path.startsWith(start) && path.endsWith(end) && end.endsWith(fileName))
        return shown;
    return std::nullopt;
}

// What the eye reads from left to right of the runs drawn within `within` (all when empty).
QString readOnScreen(QList<DrawnTexts::Run> runs, const QRectF &within = {})
{
    std::stable_sort(runs.begin(), runs.end(), [](const DrawnTexts::Run &a, const DrawnTexts::Run &b) {
        return a.place.left() < b.place.left();
    });
    QString read;
    for (const DrawnTexts::Run &run : runs) {
        if (within.isEmpty() || within.contains(run.place.center()))
            read += testsupport::visualOrder(run.text, run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight,
                                             run.font);
    }
    return read.trimmed();
}

// The dialog's parts as shown, each with its place in the dialog.
QList<std::pair<QWidget *, QRect>> shownParts(QDialog *d)
{
    QList<std::pair<QWidget *, QRect>> parts;
    for (QWidget *child : d->findChildren<QWidget *>()) {
        // A tab bar's least size counts scroll buttons it shows only when its tabs do not fit.
        if (!child->isVisibleTo(d) || child->isWindow() || qobject_cast<QTabBar *>(child))
            continue;
        parts.append({child, QRect(child->mapTo(d, QPoint(0, 0)), child->size())});
    }
    return parts;
}

// Every part within the dialog at no less than its least size.
bool partsFit(QDialog *d)
{
    const QList<std::pair<QWidget *, QRect>> parts = shownParts(d);
    return std::all_of(parts.begin(), parts.end(), [d](const std::pair<QWidget *, QRect> &part) {
        return d->rect().contains(part.second) && part.first->width() >= part.first->minimumSizeHint().width();
    });
}

// No wider than the app's window unless its parts need more, every part within it at no less than
// its least size; right to left, no shortcut mark splits a word.
void expectFits(QDialog *d, int windowWidth, const char *language)
{
    EXPECT_LE(d->width(), std::max(windowWidth, d->minimumSizeHint().width()));
    for (const auto &[child, place] : shownParts(d)) {
        EXPECT_TRUE(d->rect().contains(place)) << child->metaObject()->className();
        EXPECT_GE(child->width(), child->minimumSizeHint().width()) << child->metaObject()->className();
    }
    if (QString::fromLatin1(language) != QLatin1String("ar"))
        return;
    for (QAbstractButton *button : d->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
    for (QLabel *label : d->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QLatin1Char('&'))) << label->text().toStdString();
}

} // namespace print_dialog_look_test

using namespace print_dialog_look_test;

// A receipt printed to a file whose path the user types: in either language the dialog holds its
// words whole and reads the path from its start, whole where the window has room, else with its
// middle left out; never cut at its start.
TEST(PrintDialogAsUsed, TheOutputPathReadsWholeOrCutInItsMiddle)
{
    const QString path = QStringLiteral("/home/amina/Documents/KV-F-cust/receipt_63E36C4D.pdf");
    for (const char *language : {"ar", "fr"}) {
        for (const int width : {640, 480}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2 px").arg(QLatin1String(language)).arg(width).toStdString());
            dialog_look::AppWindow window(QString::fromLatin1(language), width);
            plugins::DesktopPrintDialog printing;
            std::optional<bool> printed;
            auto print = [&]() -> QCoro::Task<> {
                printed = co_await printing.printPdf(onePagePdf(), QStringLiteral("receipt_63E36C4D"));
            };
            auto task = print();
            QPrintDialog *d = dialog_look::shownDialog<QPrintDialog>();
            ASSERT_NE(d, nullptr);
            // Printing to a PDF file, wherever printers are installed.
            auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            const int toFile = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible() && field->isEnabled(); }, 5000));
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, path);
            QTest::keyClick(field, Qt::Key_Tab);
            ASSERT_EQ(field->text(), path);
            EXPECT_FALSE(field->hasFocus());
            QApplication::processEvents();

            const std::optional<QString> shown = readablePath(DrawnTexts(field).runs(), path);
            QString drawn;
            for (const DrawnTexts::Run &run : DrawnTexts(field).runs())
                drawn += QStringLiteral("[%1 at %2..%3, shown %4..%5]")
                             .arg(run.text)
                             .arg(run.place.left())
                             .arg(run.place.right())
                             .arg(run.shown.left())
                             .arg(run.shown.right());
            EXPECT_TRUE(shown.has_value()) << drawn.toStdString();
            if (width == 640)
                EXPECT_EQ(shown.value_or(QString()), path) << "a window with room shows it whole";

            // No wider than the window, each word whole; the same with the options shown.
            expectFits(d, width, language);
            auto *buttons = d->findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QAbstractButton *options = nullptr;
            for (QAbstractButton *button : buttons->buttons()) {
                if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole &&
                    buttons->buttonRole(button) != QDialogButtonBox::RejectRole)
                    options = button;
            }
            ASSERT_NE(options, nullptr);
            QTest::mouseClick(options, Qt::LeftButton);
            // Qt lays the options out over a few rounds of its event loop, the dialog widening for
            // them only in the last (a first open, or a busy machine, takes longer): read once they
            // fit, else at the bound, where what does not fit is named.
            testsupport::waitFor([&] { return partsFit(d); }, 5000);
            expectFits(d, width, language);
            if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
                d->grab().save(
                    shots +
                    QStringLiteral("/print_dialog_%1_%2.png").arg(QLatin1String(language)).arg(width));
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return printed.has_value(); }, 5000));
            EXPECT_EQ(printed, false);
        }
    }
}

// The print dialog's "…" in either language: the program's file chooser opens over it (the click
// returns, no loop of its own) and reads as the picture dialog does: the folder's path from its
// leading slash, whole or cut in its middle; a size as one left-to-right run; no shortcut mark in
// an Arabic word; the side bar whole within it; no wider than the app's window. The file chosen
// becomes the output path, printed to as a PDF.
TEST(PrintDialogAsUsed, ItsFileChooserReadsAsThePictureDialog)
{
    for (const char *language : {"ar", "fr"}) {
        for (const int width : {480, 640}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2 px").arg(QLatin1String(language)).arg(width).toStdString());
            dialog_look::TemporaryHome home;
            const QString folder = home.folder(QStringLiteral("Documents/KV-F-cust"));
            {
                QFile report(QDir(folder).filePath(QStringLiteral("stock_report.pdf")));
                ASSERT_TRUE(report.open(QIODevice::WriteOnly));
                report.write(QByteArray(92950, 'x'));
            }
            dialog_look::AppWindow window(QString::fromLatin1(language), width);
            plugins::DesktopPrintDialog printing;
            std::optional<bool> printed;
            auto print = [&]() -> QCoro::Task<> {
                printed = co_await printing.printPdf(onePagePdf(), QStringLiteral("receipt_63E36C4D"));
            };
            auto task = print();
            QPrintDialog *d = dialog_look::shownDialog<QPrintDialog>();
            ASSERT_NE(d, nullptr);
            auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            const int toFile = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            ASSERT_NE(field, nullptr);
            field->setText(QDir(folder).filePath(QStringLiteral("receipt_63E36C4D.pdf")));
            auto *browse = d->findChild<QToolButton *>(QStringLiteral("fileBrowser"));
            ASSERT_NE(browse, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return browse->isVisible() && browse->isEnabled(); }, 5000));
            // A click that returns only once a chooser of its own has closed runs an event loop of its
            // own: that chooser is closed after a while, and none is found open.
            const auto clicked = std::make_shared<bool>(false);
            QTimer::singleShot(5000, d, [clicked] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *other = qobject_cast<QFileDialog *>(w); other && other->isVisible() && !*clicked)
                        other->reject();
                }
            });
            QTest::mouseClick(browse, Qt::LeftButton);
            *clicked = true;
            QPointer<QFileDialog> chooser = dialog_look::shownDialog<QFileDialog>();
            ASSERT_TRUE(chooser) << "no chooser opened over the print dialog after the click";
            EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(folder).canonicalPath());
            EXPECT_LE(chooser->width(), std::max(width, chooser->minimumSizeHint().width()));

            // The sizes as the user sees them, in the detail view.
            auto *detail = chooser->findChild<QToolButton *>(QStringLiteral("detailModeButton"));
            ASSERT_NE(detail, nullptr);
            QTest::mouseClick(detail, Qt::LeftButton);
            auto *tree = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(tree, nullptr);
            QModelIndex report;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QModelIndex first = tree->model()->index(0, 0, tree->rootIndex());
                    report = tree->model()
                                 ->match(first, Qt::DisplayRole, QStringLiteral("stock_report.pdf"), 1,
                                         Qt::MatchExactly)
                                 .value(0);
                    return tree->isVisible() && report.isValid() &&
                           !report.siblingAtColumn(1).data().toString().isEmpty();
                },
                5000));
            QApplication::processEvents();
            const QString size = report.siblingAtColumn(1).data().toString();
            EXPECT_EQ(readOnScreen(DrawnTexts(tree->viewport()).runs(), tree->visualRect(report.siblingAtColumn(1)))
                          .toStdString(),
                      size.toStdString())
                << "the size as drawn, left to right";

            // The folder's path from its leading slash: whole, or its middle left out.
            auto *lookIn = chooser->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
            ASSERT_NE(lookIn, nullptr);
            const QString path = lookIn->currentText();
            const QString pathRead = readOnScreen(DrawnTexts(lookIn).runs());
            const qsizetype cut = pathRead.indexOf(QChar(0x2026));
            EXPECT_TRUE(pathRead == path || (cut > 0 && path.startsWith(pathRead.left(cut)) &&
                                             path.endsWith(pathRead.mid(cut + 1))))
                << pathRead.toStdString() << " for " << path.toStdString();

            // Right to left, no word split by a shortcut mark.
            if (QLatin1String(language) == QLatin1String("ar")) {
                for (QAbstractButton *button : chooser->findChildren<QAbstractButton *>())
                    EXPECT_FALSE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
                for (QLabel *label : chooser->findChildren<QLabel *>())
                    EXPECT_FALSE(label->text().contains(QLatin1Char('&'))) << label->text().toStdString();
            }

            // The side bar within its splitter and the dialog, its frame line seen on either side.
            auto *sidebar = chooser->findChild<QListView *>(QStringLiteral("sidebar"));
            auto *splitter = chooser->findChild<QSplitter *>(QStringLiteral("splitter"));
            ASSERT_TRUE(sidebar && splitter);
            EXPECT_TRUE(splitter->rect().contains(sidebar->geometry()));
            const QRect bar(sidebar->mapTo(chooser.data(), QPoint(0, 0)), sidebar->size());
            EXPECT_TRUE(chooser->rect().contains(bar));
            const QImage shown = chooser->grab().toImage();
            EXPECT_EQ(shown.pixel(bar.left(), bar.center().y()), shown.pixel(bar.right(), bar.center().y()))
                << "the side bar's frame lines differ: " << bar.left() << " and " << bar.right();
            if (const QString shots = qEnvironmentVariable("KORVANI_WIDGET_SHOTS"); !shots.isEmpty())
                shown.save(shots + QStringLiteral("/print_dialog_chooser_%1_%2.png")
                                       .arg(QLatin1String(language))
                                       .arg(width));

            // Named and saved, the file is the output path.
            auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            chooser->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QStringLiteral("label.pdf"));
            QPushButton *save = chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser || !chooser->isVisible(); }, 5000));
            EXPECT_EQ(field->text().toStdString(), QDir(folder).filePath(QStringLiteral("label.pdf")).toStdString());
            EXPECT_EQ(printers->currentIndex(), toFile);
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return printed.has_value(); }, 5000));
            EXPECT_EQ(printed, false);
        }
    }
}
