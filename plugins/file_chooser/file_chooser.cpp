#include "file_chooser.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace plugins::file_chooser {

namespace {

// What the dialog's views show of a file: dates in digits whatever the system's locale (the
// model's own follow it, often English), and the type of a folder or a file and its size in the
// caller's words when given. Names stay as they are: the dialog fills its file name field from them.
class DialogEntries final : public QIdentityProxyModel
{
public:
    DialogEntries(platform::FileDialogTexts texts, QObject *parent)
        : QIdentityProxyModel(parent), m_texts(std::move(texts))
    {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant value = QIdentityProxyModel::data(index, role);
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || value.typeId() != QMetaType::QString)
            return value;
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        if (index.column() == kTypeColumn && folder && !m_texts.folder.isEmpty())
            return m_texts.folder;
        if (index.column() == kTypeColumn && !folder && !m_texts.fileKind.isEmpty())
            return m_texts.fileKind.arg(files->fileInfo(source).suffix().toUpper()).trimmed();
        if (index.column() == kDateColumn && !value.toString().isEmpty())
            return files->lastModified(source).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (index.column() == kSizeColumn && !folder && m_texts.fileSize)
            return m_texts.fileSize(files->size(source));
        return value;
    }

private:
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
    platform::FileDialogTexts m_texts;
};

// Every cell drawn as an isolated run: in a right-to-left window "01_start.png" would otherwise
// read "start.png_01" and "1.34 KiB" read "KiB 1.34". A run takes the direction of its first
// letter, so an Arabic name still reads right to left.
class IsolatedCells final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return text.isEmpty() ? text : QChar(0x2068) + text + QChar(0x2069);
    }

    // As wide as the text on one line, as high as its lines within the column when the view
    // wraps: the tree asks for a row's height without saying how wide its cells are.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const auto *tree = qobject_cast<const QTreeView *>(option.widget);
        const int width = tree ? tree->columnWidth(index.column()) : 0;
        if (!tree || !tree->wordWrap() || width <= 0)
            return size;
        QStyleOptionViewItem within = option;
        within.rect = QRect(0, 0, width, size.height());
        size.setHeight(std::max(size.height(), QStyledItemDelegate::sizeHint(within, index).height()));
        return size;
    }
};

void applyTexts(QFileDialog *dialog, const platform::FileDialogTexts &texts)
{
    if (!texts.title.isEmpty())
        dialog->setWindowTitle(texts.title);
    const std::pair<QFileDialog::DialogLabel, QString> labels[] = {
        {QFileDialog::FileName, texts.fileName}, {QFileDialog::Accept, texts.open},
        {QFileDialog::Reject, texts.cancel},     {QFileDialog::LookIn, texts.lookIn},
        {QFileDialog::FileType, texts.fileType},
    };
    const bool rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
    for (const auto &[label, text] : labels) {
        if (!text.isEmpty())
            dialog->setLabelText(label, text);
        else if (rightToLeft)
            dialog->setLabelText(label, withoutMarks(dialog->labelText(label)));
    }
    // Its context menu's words too ("&Rename", "&New Folder").
    if (rightToLeft) {
        for (QAction *action : dialog->findChildren<QAction *>())
            action->setText(withoutMarks(action->text()));
    }
}

// How wide a dialog may be: the app's window it opens over (through the dialog it opens from,
// as the print dialog's chooser does), else the screen.
int roomFor(const QWidget *dialog)
{
    const QWidget *window = nullptr;
    for (const QWidget *parent = dialog->parentWidget(); parent; parent = window->parentWidget())
        window = parent->window();
    if (window)
        return window->width();
    const QScreen *screen = dialog->screen();
    return screen ? screen->availableGeometry().width() : dialog->sizeHint().width();
}

// Keeps the names whole. When the size, type and date columns would leave the names less than the
// longest of them needs, the date gives way, then the type; when even that is not enough as a
// folder's files come in, the dialog widens as far as its window allows (its first width was taken
// before they were listed); a name longer still wraps onto more lines. Measured again whenever the
// view or a column changes size and whenever files come in.
class NamesFirst final : public QObject
{
public:
    NamesFirst(QTreeView *tree, QFileSystemModel *files) : QObject(tree), m_tree(tree)
    {
        tree->setWordWrap(true);
        tree->setUniformRowHeights(false);
        tree->viewport()->installEventFilter(this);
        connect(tree->header(), &QHeaderView::sectionResized, this, [this] { schedule(false); });
        if (files) {
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] { schedule(true); });
            connect(files, &QAbstractItemModel::rowsInserted, this, [this] { schedule(true); });
            // A folder entered whose files were listed before (for the name field's completion,
            // say) brings no new rows: its names are measured as they come all the same.
            connect(files, &QFileSystemModel::rootPathChanged, this, [this] { schedule(true); });
        }
        schedule(true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            schedule(false);
        return QObject::eventFilter(watched, event);
    }

private:
    // Only files coming in (or a folder entered) widen the dialog: a user who narrows it keeps it so.
    void schedule(bool mayWiden)
    {
        m_mayWiden = m_mayWiden || mayWiden;
        if (!m_scheduled) {
            m_scheduled = true;
            QMetaObject::invokeMethod(this, &NamesFirst::fit, Qt::QueuedConnection);
        }
    }

    void fit()
    {
        m_scheduled = false;
        QHeaderView *header = m_tree->header();
        if (header->count() < 4)
            return;
        const bool mayWiden = std::exchange(m_mayWiden, false);
        const auto *view = static_cast<const QAbstractItemView *>(m_tree);
        const auto wanted = [&](int column) {
            return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        };
        const int room = m_tree->viewport()->width();
        const int names = wanted(0);
        int others = wanted(1) + wanted(2) + wanted(3);
        for (const int column : {3, 2}) {
            const bool hide = room - others < names;
            if (header->isSectionHidden(column) != hide)
                header->setSectionHidden(column, hide);
            if (hide)
                others -= wanted(column);
        }
        if (const int missing = names - (room - others); missing > 0 && mayWiden)
            widen(missing);
        // Rows as high as their names' lines at the names' new width.
        if (const int width = header->sectionSize(0); width != m_namesWidth) {
            m_namesWidth = width;
            m_tree->doItemsLayout();
        }
    }

    // Wider by `more`, up to the room of its window, about the same centre.
    void widen(int more)
    {
        QWidget *dialog = m_tree->window();
        const int width = std::min(dialog->width() + more, roomFor(dialog));
        if (width <= dialog->width())
            return;
        const QRect before = dialog->geometry();
        dialog->setGeometry(before.x() - (width - before.width()) / 2, before.y(), width, before.height());
    }

    QTreeView *m_tree;
    bool m_scheduled = false;
    bool m_mayWiden = false;
    int m_namesWidth = -1;
};

// The detail view's size, type and date columns as wide as what they hold; the name takes the rest.
void fitColumns(QFileDialog *dialog)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView *header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    new NamesFirst(tree, dialog->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model")));
}

// The side bar as wide as its longest place name, so none is cut, up to `most`: a longer name
// wraps rather than take the files' room.
void fitSidebar(QFileDialog *dialog, int most)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!sidebar || !splitter)
        return;
    sidebar->setWordWrap(true);
    sidebar->setUniformItemSizes(false);
    const int names = static_cast<QAbstractItemView *>(sidebar)->sizeHintForColumn(0);
    const int width = std::min(names + 2 * sidebar->frameWidth() + 2 * sidebar->spacing() + 4, most);
    sidebar->setMinimumWidth(width);
    // Right to left, Qt's splitter places its children one pixel past its own edge: the side
    // bar's outer frame line went unseen. A pixel kept free on that side brings it back in.
    if (splitter->layoutDirection() == Qt::RightToLeft)
        splitter->setContentsMargins(0, 0, 1, 0);
    const int index = splitter->indexOf(sidebar);
    QList<int> sizes = splitter->sizes();
    if (index < 0 || sizes.size() != 2)
        return;
    const int total = std::max(sizes[0] + sizes[1], 2 * width);
    sizes[index] = width;
    sizes[1 - index] = total - width;
    splitter->setSizes(sizes);
}

// Draws the folder chooser's path as one left-to-right run, as Qt's own chooser does otherwise
// (cut in the middle when long): in a right-to-left window "/tmp/photos" would read "tmp/photos/".
class PathInOrder final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (!combo || event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        QStylePainter painter(combo);
        painter.setPen(combo->palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.iconSize = combo->iconSize();
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.subControls = QStyle::SC_All;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const int room = field.width() - option.iconSize.width() - 4;
        const QString path = option.fontMetrics.elidedText(combo->currentText(), Qt::ElideMiddle, room);
        option.currentText = path.isEmpty() ? path : QChar(0x2066) + path + QChar(0x2069);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

void pathInOrder(QFileDialog *dialog)
{
    auto *lookIn = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    if (!lookIn)
        return;
    lookIn->installEventFilter(new PathInOrder(lookIn));
    // A long path is cut in its middle rather than widen the dialog past its window.
    lookIn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lookIn->setMinimumContentsLength(10);
}

// Qt puts its own words back on the accept button, its "Open" with a shortcut mark while the name
// field holds a folder: the caller's word for opening, or right to left Qt's without the mark, goes
// back before the button is drawn (a change of its words always redraws it).
class AcceptWords final : public QObject
{
public:
    AcceptWords(QFileDialog *dialog, QString open)
        : QObject(dialog), m_dialog(dialog), m_open(std::move(open))
    {
        if (QPushButton *accept = button())
            accept->installEventFilter(this);
        mend();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            mend();
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *button() const
    {
        auto *buttons = m_dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        return buttons ? buttons->button(m_dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                          : QDialogButtonBox::Save)
                       : nullptr;
    }

    void mend()
    {
        QPushButton *accept = button();
        if (!accept)
            return;
        const QString text = accept->text();
        QString wanted = text;
        if (!m_open.isEmpty() && text == QFileDialog::tr("&Open"))
            wanted = m_open;
        else if (m_dialog->layoutDirection() == Qt::RightToLeft)
            wanted = withoutMarks(text);
        if (wanted != text)
            accept->setText(wanted);
    }

    QFileDialog *m_dialog;
    QString m_open;
};

} // namespace

QString withoutMarks(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

void open(QFileDialog *dialog, const platform::FileDialogTexts &texts)
{
    // Qt's own dialog (no native one on this desktop): its entries read in order.
    dialog->setProxyModel(new DialogEntries(texts, dialog));
    dialog->setItemDelegate(new IsolatedCells(dialog));
    applyTexts(dialog, texts);
    new AcceptWords(dialog, texts.open);
    fitColumns(dialog);
    pathInOrder(dialog);
    // Its tool buttons at their icon's size, whatever an application's style sheet makes of tool
    // buttons: six of them must leave room for the path in a phone-wide window.
    dialog->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; min-width: 0; min-height: 0; }"));
    // Choosing a file to open makes no folder, and the view is chosen by the caller: room for the
    // path instead.
    if (dialog->acceptMode() == QFileDialog::AcceptOpen) {
        for (const char *name : {"newFolderButton", "listModeButton", "detailModeButton"}) {
            if (auto *button = dialog->findChild<QToolButton *>(QString::fromLatin1(name)))
                button->hide();
        }
    }
    // Measured as it will show, style sheets applied.
    dialog->ensurePolished();
    // No wider than the window it opens over, never narrower than its controls; the side bar
    // takes at most three tenths of it.
    const int width = std::min(dialog->sizeHint().width(), roomFor(dialog));
    fitSidebar(dialog, width * 3 / 10);
    dialog->resize(width, dialog->sizeHint().height());
    dialog->open();
    // Its least width is known once shown, style sheets and all.
    const int least = dialog->minimumSizeHint().width();
    dialog->setMinimumWidth(least);
    if (dialog->width() != std::max(least, width))
        dialog->resize(std::max(least, width), dialog->height());
}

} // namespace plugins::file_chooser
