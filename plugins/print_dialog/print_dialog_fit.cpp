#include "print_dialog_fit.h"

#include "file_chooser.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace plugins::pdf_printer {

namespace {

// How wide the dialog may be: the app's window it opens over, else the screen.
int roomFor(const QWidget *dialog)
{
    if (const QWidget *parent = dialog->parentWidget())
        return parent->window()->width();
    const QScreen *screen = dialog->screen();
    return screen ? screen->availableGeometry().width() : dialog->width();
}

QStyleOptionFrame frameOption(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The path within `room`: its start, then its file name whole after the folders left out.
QString cutPath(const QString &path, const QFontMetrics &metrics, int room)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (slash <= 0 || nameWidth >= room)
        return metrics.elidedText(path, Qt::ElideMiddle, room);
    return metrics.elidedText(path.left(slash), Qt::ElideMiddle, room - nameWidth) + name;
}

// Qt's line edit keeps this much free on either side of its text.
constexpr int kLineEditMargin = 2;

} // namespace

void PrintDialogFit::apply(QDialog *dialog)
{
    // Qt's print dialog names its output path field "filename".
    auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    new PrintDialogFit(dialog, path);
}

PrintDialogFit::PrintDialogFit(QDialog *dialog, QLineEdit *path)
    : QObject(dialog), m_dialog(dialog), m_path(path)
{
    // Qt's print dialog names its output path's "…" button "fileBrowser".
    if (auto *browse = dialog->findChild<QToolButton *>(QStringLiteral("fileBrowser")); browse && path) {
        QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
        connect(browse, &QAbstractButton::clicked, this, &PrintDialogFit::chooseFile);
    }
    if (dialog->layoutDirection() == Qt::RightToLeft) {
        withoutMarks();
        // The options button says "more" or "less" anew on each click.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            connect(button, &QAbstractButton::clicked, this, &PrintDialogFit::withoutMarks);
    }
    if (!path)
        return;
    // A path reads left to right in either language.
    path->setLayoutDirection(Qt::LeftToRight);
    path->installEventFilter(this);
    connect(path, &QLineEdit::textChanged, this, &PrintDialogFit::holdWholePath);
    holdWholePath();
}

bool PrintDialogFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == static_cast<QObject *>(m_path) && paintPath())
        return true;
    return QObject::eventFilter(watched, event);
}

int PrintDialogFit::pathRoom() const
{
    const QStyleOptionFrame option = frameOption(m_path);
    const QRect contents = m_path->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_path);
    return contents.marginsRemoved(m_path->textMargins()).width() - 2 * kLineEditMargin;
}

void PrintDialogFit::holdWholePath()
{
    if (!m_path || !m_dialog->isVisible())
        return;
    if (QLayout *layout = m_dialog->layout())
        layout->activate();
    // The field takes a share of what the dialog gains: measured again after each step.
    for (int step = 0; step < 4; ++step) {
        const int missing = m_path->fontMetrics().horizontalAdvance(m_path->text()) + 1 - pathRoom();
        const QRect before = m_dialog->geometry();
        const int width = std::min(before.width() + missing, std::max(roomFor(m_dialog), before.width()));
        if (missing <= 0 || width <= before.width())
            return;
        m_dialog->setGeometry(before.x() - (width - before.width()) / 2, before.y(), width, before.height());
    }
}

// While not edited, the path is drawn here as one left-to-right run (a right-to-left window would
// move its leading slash to its end), and when longer than its field as its start and its file
// name with the folders between left out, rather than whatever end the field last scrolled to.
bool PrintDialogFit::paintPath()
{
    if (m_path->hasFocus() || m_path->text().isEmpty())
        return false;
    QPainter painter(m_path);
    const QStyleOptionFrame option = frameOption(m_path);
    m_path->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, m_path);
    const QRect contents = m_path->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, m_path)
                               .marginsRemoved(m_path->textMargins())
                               .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    const QFontMetrics metrics = m_path->fontMetrics();
    const QString text = m_path->text();
    const QString shown =
        metrics.horizontalAdvance(text) <= contents.width() ? text : cutPath(text, metrics, contents.width());
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(
        m_path->palette().color(m_path->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(contents, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, shown);
    return true;
}

void PrintDialogFit::chooseFile()
{
    auto *chooser = new QFileDialog(m_dialog, QPrintDialog::tr("Print To File ..."));
    connect(chooser, &QDialog::finished, chooser, &QObject::deleteLater);
    chooser->setFileMode(QFileDialog::AnyFile);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    // As Qt's own: the file is only named here, written when the dialog prints.
    chooser->setOption(QFileDialog::DontConfirmOverwrite);
    // Opened where the path typed points, a relative one within home as the dialog prints to it.
    if (const QString path = m_path->text(); !path.isEmpty()) {
        const QFileInfo current(QDir::isRelativePath(path) ? QDir::home().filePath(path) : path);
        chooser->setDirectory(current.absolutePath());
        chooser->selectFile(current.fileName());
    }
    // As Qt's own: the chosen file, printed to as a PDF (the printers' last entry).
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString &file) {
        m_path->setText(file);
        if (auto *printers = m_dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            printers->setCurrentIndex(printers->count() - 1);
    });
    file_chooser::open(chooser);
}

void PrintDialogFit::withoutMarks()
{
    for (QLabel *label : m_dialog->findChildren<QLabel *>()) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich && label->text().contains(QLatin1Char('&')))
            label->setText(file_chooser::withoutMarks(label->text()));
    }
    for (QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>()) {
        if (button->text().contains(QLatin1Char('&')))
            button->setText(file_chooser::withoutMarks(button->text()));
    }
    for (QGroupBox *box : m_dialog->findChildren<QGroupBox *>()) {
        if (box->title().contains(QLatin1Char('&')))
            box->setTitle(file_chooser::withoutMarks(box->title()));
    }
    for (QTabWidget *tabs : m_dialog->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, file_chooser::withoutMarks(tabs->tabText(i)));
    }
}

} // namespace plugins::pdf_printer
