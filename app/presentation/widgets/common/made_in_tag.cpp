/*
 * Builds a small footer column: a logo drawn at a fixed height, a text button that opens a web
 * address, and a version label. The constructor lays them out and starts showVersion as a detached
 * task, so the label stays hidden until the package information arrives. A click on the button
 * starts openCredit, which ends quietly when the address is unusable or the platform offers no
 * browser.
 */
#include "presentation/widgets/common/made_in_tag.h"

#include "core/config/app_config.h"
#include "core/services/package_info.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/app_logo.h"

#include <kit/guard.h>
#include <kit/spawn.h>

#include "korvani/platform.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

// The logo at a fixed height, as wide as its aspect asks.
class TagLogo : public QWidget
{
public:
    explicit TagLogo(QWidget *parent) : QWidget(parent)
    {
        const QImage &logo = AppLogo::image();
        // The widget's width follows the picture: a 200 x 100 logo at height 46 becomes 92 wide. A
        // missing logo or one of zero height gives a 46 x 46 square, which also keeps the division
        // away from zero.
        const int width = logo.isNull() || logo.height() == 0
                              ? MadeInTag::logoHeight
                              : qRound(qreal(logo.width()) * MadeInTag::logoHeight / logo.height());
        setFixedSize(width, MadeInTag::logoHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage &logo = AppLogo::image();
        if (logo.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The widget's width was rounded to whole pixels, so the logo is fitted and centred again
        // here instead of being stretched to it.
        const QSizeF fitted = QSizeF(logo.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF box(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(box, logo);
    }
};

// Parsed on first use; none when the setting is not a usable web address.
const std::optional<QUrl> &creditAddress()
{
    static const std::optional<QUrl> address = []() -> std::optional<QUrl> {
        const QUrl url(AppConfig::creditUrl(), QUrl::StrictMode);
        // Strict parsing still accepts relative text such as "example/page", so a scheme and a
        // host are demanded as well.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }();
    return address;
}

} // namespace

MadeInTag::MadeInTag(QWidget *parent)
    : QWidget(parent), m_credit(new QPushButton(AppConfig::creditText(), this)), m_version(new QLabel(this))
{
    m_version->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TagLogo(this), 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    m_credit->setObjectName(QStringLiteral("madeInCredit"));
    m_credit->setProperty("variant", "text");
    m_credit->setCursor(Qt::PointingHandCursor);
    m_credit->setStyleSheet(QStringLiteral("QPushButton#madeInCredit { %1 padding: 2px 8px; }")
                                .arg(AppStyle::font(TextSize::small, TextWeight::medium)));
    connect(m_credit, &QPushButton::clicked, this, [this] { kit::spawn(openCredit(), "credit link"); });
    layout->addWidget(m_credit, 0, Qt::AlignHCenter);

    m_version->setObjectName(QStringLiteral("madeInVersion"));
    AppStyle::setText(m_version, TextSize::caption, TextTone::inkFaint);
    // A version reads left to right in both languages.
    m_version->setLayoutDirection(Qt::LeftToRight);
    m_version->setAlignment(Qt::AlignCenter);
    // The layout gives a hidden label no room, so the footer grows by one line once showVersion
    // fills it.
    m_version->hide();
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    kit::spawn(showVersion(), "version line");
}

QCoro::Task<> MadeInTag::showVersion()
{
    // The tag can be destroyed while the query runs, so the guard is set up before the wait and
    // checked before m_version is touched.
    const kit::Guard self(this);
    const std::optional<PackageInfo> info = co_await PackageInfo::load();
    if (!self || !info)
        co_return;
    m_version->setText(QStringLiteral("v%1 (%2)").arg(info->version, info->buildNumber));
    m_version->show();
}

QCoro::Task<> MadeInTag::openCredit()
{
    // The reference is to a static, so it stays valid across the wait below; no member is used
    // after that wait.
    const std::optional<QUrl> &address = creditAddress();
    auto browser = platform::find<platform::BrowserOpen>();
    if (!address || !browser)
        co_return;
    try {
        co_await browser->openUrl(*address);
    } catch (...) {
        // Nothing to tell the user: the credit is a courtesy link.
    }
}
