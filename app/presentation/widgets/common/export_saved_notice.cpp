/*
 * Shows a dialog with the saved file's path, waits for one of its two buttons, and opens the
 * containing folder if the user asked for it. Both buttons answer by closing the overlay with a
 * bool, and the coroutine resumes with that value. A missing opener and a failed opening end in
 * the same error snackbar.
 */
#include "presentation/widgets/common/export_saved_notice.h"

#include "core/theme/app_style.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/dialog_card.h"

#include "kit/overlay.h"

#include "korvani/platform.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

// The path is held by value because it is read again after the dialog's co_await, when a caller's
// own string could be gone.
QCoro::Task<> showExportSaved(QString path, const QWidget *context)
{
    const AppLocalizations &l10n = context ? AppLocalizations::of(context) : AppLocalizations::current();
    auto *card = new DialogCard(Texts::exportSavedTitle(l10n));
    card->setObjectName(QStringLiteral("exportSavedDialog"));
    auto *where = new QLabel(Texts::exportSavedIn(l10n));
    where->setTextFormat(Qt::PlainText);
    where->setWordWrap(true);
    card->addContent(where);
    // The path as the system writes it, left to right in both languages; it may break after any
    // folder separator.
    const QString shown = QDir::toNativeSeparators(path);
    QString breakable = shown;
    // A zero-width space after each separator gives word wrap a place to break without a visible
    // character. The accessible name and the tooltip take the text without these marks.
    breakable.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    // U+2066 and U+2069 isolate the path as left-to-right text, so surrounding Arabic does not
    // reorder its parts.
    auto *file = new QLabel(QChar(0x2066) + breakable + QChar(0x2069));
    file->setTextFormat(Qt::PlainText);
    file->setObjectName(QStringLiteral("exportSavedPath"));
    file->setAccessibleName(shown);
    file->setToolTip(plainToolTip(shown));
    file->setWordWrap(true);
    AppStyle::setText(file, TextSize::label, TextWeight::bold, TextTone::ink);
    card->addContent(file);

    QPushButton *close = card->addTextAction(Texts::close(l10n));
    close->setObjectName(QStringLiteral("exportSavedClose"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { kit::Overlay::close(close, false); });
    QPushButton *open = card->addRaisedAction(Texts::openFolder(l10n));
    open->setObjectName(QStringLiteral("exportSavedOpenFolder"));
    QObject::connect(open, &QPushButton::clicked, open, [open] { kit::Overlay::close(open, true); });

    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // An answer that is not a bool counts as a no, so nothing is opened.
    if (answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    // The directory holding the file: /docs/out/a.csv gives /docs/out.
    const QString folder = QFileInfo(path).absolutePath();
    const auto opener = platform::find<platform::BrowserOpen>();
    const QString failed = Texts::folderOpenFailed(l10n);
    bool opened = false;
    // With no opener, opened stays false and the error below is shown.
    if (opener)
        opened = co_await opener->openUrl(QUrl::fromLocalFile(folder));
    if (!opened)
        AppSnackbar::error(failed);
}
