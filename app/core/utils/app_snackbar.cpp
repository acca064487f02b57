/*
 * Builds and shows short message bars. show() hands the kind and text to the installed presenter
 * or, when there is none, to the default one, which wraps createBar() in timing and placement
 * options for the kit overlay. createBar() supplies the coloured frame and createContent() the
 * icon and text inside it.
 */
#include "core/utils/app_snackbar.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include "kit/overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {

AppSnackbar::Presenter &installedPresenter()
{
    // Created empty on first use, and an empty std::function tests false in show(), which selects
    // the default presenter.
    static AppSnackbar::Presenter presenter;
    return presenter;
}

// The state kit's message bar: placed at the top, timed and slid by the kit, replacing any bar
// showing or waiting.
void defaultPresenter(AppSnackbar::Kind kind, const QString &message)
{
    kit::MessageBarOptions options;
    options.position = kit::MessageBarPosition::Top;
    options.duration = std::chrono::milliseconds(AppSnackbar::durationMs);
    options.animation = std::chrono::milliseconds(AppSnackbar::animationMs);
    options.easing = QEasingCurve(QEasingCurve::OutCirc);
    options.margin = AppSnackbar::margin;
    options.dismissible = true;
    options.replace = true;
    kit::Overlay::instance().showMessageBar(AppSnackbar::createBar(kind, message), options);
}

} // namespace

void AppSnackbar::setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

void AppSnackbar::show(Kind kind, const QString &message)
{
    const Presenter &presenter = installedPresenter();
    if (presenter)
        presenter(kind, message);
    else
        defaultPresenter(kind, message);
}

QColor AppSnackbar::background(Kind kind)
{
    return kind == Kind::Error ? AppTheme::error() : AppTheme::ink();
}

QChar AppSnackbar::icon(Kind kind)
{
    switch (kind) {
    case Kind::Error:
        return QChar(0xE001); // error_outline
    case Kind::Success:
        return QChar(0xE92D); // check_circle_outline
    case Kind::Info:
        break;
    }
    // Info leaves the switch to reach this return, which also gives any value outside the enum an
    // icon.
    return QChar(0xE88F); // info_outline
}

QWidget *AppSnackbar::createContent(Kind kind, const QString &message, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *iconLabel = new QLabel(QString(icon(kind)), row);
    // Plain text keeps QLabel from guessing the format; the message label below needs it more, as
    // a message containing tags would otherwise be rendered as rich text.
    iconLabel->setTextFormat(Qt::PlainText);
    iconLabel->setObjectName(QStringLiteral("snackbarIcon"));
    iconLabel->setFont(AppTheme::iconFont(20));
    iconLabel->setFixedSize(20, 20);
    iconLabel->setAlignment(Qt::AlignCenter);
    // Font settings in a Qt style sheet take precedence over setFont(), so the icon family is
    // named here too; in another font the private-use code point would not give the intended
    // glyph.
    iconLabel->setStyleSheet(QStringLiteral("%1 background: transparent; font-family: \"%2\";")
                                 .arg(AppStyle::text(TextSize::title, AppTheme::white()), AppTheme::iconFontFamily()));

    auto *text = new QLabel(message, row);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("snackbarText"));
    text->setWordWrap(true);
    text->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::white()) + QStringLiteral(" background: transparent;"));

    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the message all the width left beside the fixed 20 pixel icon, and
    // word wrap then breaks long text within it.
    layout->addWidget(text, 1);
    return row;
}

QFrame *AppSnackbar::createBar(Kind kind, const QString &message, QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("appSnackbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one frame, so the background and radius do not spread to the labels
    // inside, as QLabel is itself a QFrame.
    bar->setStyleSheet(QStringLiteral("QFrame#appSnackbar { background: %1; border-radius: %2px; }")
                           .arg(background(kind).name())
                           .arg(radius));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(createContent(kind, message, bar));
    return bar;
}
