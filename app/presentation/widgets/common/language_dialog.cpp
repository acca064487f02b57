/*
 * Offers Arabic and French as two tappable lines and hands back the code of the one tapped. choose
 * puts the dialog on the app's overlay and waits; the click handler connected in addLine closes it
 * with the line's code, which reaches choose as a QVariant. Nothing here switches the interface
 * language, so the caller has to act on the answer. The lookups find widgets by the object names
 * addLine gives them, so both sides must change together.
 */
#include "presentation/widgets/common/language_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kLanguageCheckSize = 20;
constexpr int kLanguageLineRadius = 12;

// The selector names the one button, so the rule does not reach the labels inside it. HexArgb
// keeps the fill's alpha, which a plain colour name would lose. The three-argument arg fills %1 to
// %3 in one pass and leaves %4 to the radius.
QString languageLineStyle(const QString &name, bool current)
{
    const QString fill =
        current ? AppTheme::selectedChoiceFill().name(QColor::HexArgb) : QStringLiteral("transparent");
    const QString border = current ? QStringLiteral("%1px solid %2")
                                         .arg(AppTheme::outlinedButtonBorder)
                                         .arg(AppTheme::accentStrong().name())
                                   : QStringLiteral("none");
    return QStringLiteral("QPushButton#%1 { background: %2; border: %3; border-radius: %4px;"
                          " min-height: 44px; padding: 0; }")
        .arg(name, fill, border)
        .arg(kLanguageLineRadius);
}

} // namespace

LanguageDialog::LanguageDialog(const QString &current, QWidget *parent)
    : DialogCard(Texts::language(), parent)
{
    setObjectName(QStringLiteral("languageDialog"));
    // Anything but "fr" counts as Arabic, an empty code included, so exactly one line is marked.
    const QString code = current == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("ar");
    addLine(QStringLiteral("ar"), Texts::arabic(), code == QLatin1String("ar"));
    addLine(QStringLiteral("fr"), Texts::french(), code == QLatin1String("fr"));
}

QPushButton *LanguageDialog::addLine(const QString &code, const QString &label, bool current)
{
    auto *line = new QPushButton(this);
    line->setObjectName(QStringLiteral("language_") + code);
    line->setCursor(Qt::PointingHandCursor);
    line->setProperty("current", current);
    line->setAccessibleName(label);
    // Needs the object name set above, as the style's selector is built from it.
    line->setStyleSheet(languageLineStyle(line->objectName(), current));

    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *text = new QLabel(label, line);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("languageLabel"));
    // The start of the line in either direction (Qt mirrors AlignLeft right to left).
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setStyleSheet(AppStyle::text(TextSize::label, current ? TextWeight::bold : TextWeight::regular,
                                       current ? AppTheme::ink() : AppTheme::inkMuted()));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    auto *check = new QLabel(line);
    check->setTextFormat(Qt::PlainText);
    check->setObjectName(QStringLiteral("languageCheck"));
    check->setPixmap(MaterialIcon::pixmap(MaterialIcon::check, kLanguageCheckSize, AppTheme::accentStrong()));
    check->setFixedSize(kLanguageCheckSize, kLanguageCheckSize);
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps its room when hidden, so both lines lay their labels out alike.
    QSizePolicy keep = check->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    check->setSizePolicy(keep);
    check->setVisible(current);
    row->addWidget(check);

    // The code is copied into the handler, which outlives this call; with the button as context,
    // the connection goes when the button does.
    connect(line, &QPushButton::clicked, line, [line, code] { kit::Overlay::close(line, code); });
    addContent(line);
    return line;
}

QPushButton *LanguageDialog::line(const QString &code) const
{
    return findChild<QPushButton *>(QStringLiteral("language_") + code);
}

// Both lines use the same name for their label, so the search starts from the button of the given
// code; a code without a line gives null.
QLabel *LanguageDialog::lineLabel(const QString &code) const
{
    QPushButton *found = line(code);
    return found ? found->findChild<QLabel *>(QStringLiteral("languageLabel")) : nullptr;
}

QLabel *LanguageDialog::lineCheck(const QString &code) const
{
    QPushButton *found = line(code);
    return found ? found->findChild<QLabel *>(QStringLiteral("languageCheck")) : nullptr;
}

QCoro::Task<std::optional<QString>> LanguageDialog::choose()
{
    const QVariant answer =
        co_await kit::Overlay::instance().dialog(new LanguageDialog(InterfaceLanguage::code()));
    // An answer that is not a string means no line was tapped; without this check toString would
    // turn an empty answer into an empty code.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}
