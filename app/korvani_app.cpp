/*
 * Assembles the application inside a root widget. build() settles the text scale and theme, then
 * the language, the route table and the controllers, then the frame, and opens the first route
 * last. The controllers come before the GateView because its constructor looks up the gate
 * controller.
 */
#include "korvani_app.h"

#include "core/theme/app_theme.h"
#include "core/theme/start_alignment.h"
#include "data/backend/supabase_service.h"
#include "desktop_frame.h"
#include "gate_view.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "routes/app_pages.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

// While this function is empty, the scale is read from the screen.
std::function<double()> &textScaleSource()
{
    static std::function<double()> source;
    return source;
}

double g_textScale = 1.0;

// Every "font-size: Npx" of the style sheet multiplied by `scale`.
QString scaleFontSizes(const QString &styleSheet, double scale)
{
    // Matches whole or decimal pixel sizes only; sizes in other units keep their value.
    static const QRegularExpression size(QStringLiteral("font-size:\\s*(\\d+(?:\\.\\d+)?)px"));
    QString scaled;
    qsizetype last = 0;
    for (auto it = size.globalMatch(styleSheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // `last` is the end of the previous match, so the text between two sizes is copied
        // unchanged.
        scaled += styleSheet.mid(last, match.capturedStart() - last);
        // Rounded to whole pixels: 13px at 1.3 is 16.9 and becomes 17px.
        const long pixels = std::lround(match.captured(1).toDouble() * scale);
        scaled += QStringLiteral("font-size: %1px").arg(pixels);
        last = match.capturedEnd();
    }
    scaled += styleSheet.mid(last);
    return scaled;
}

// The light theme with its text sizes at `scale`.
void applyTheme(double scale)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    AppTheme::loadFonts();
    // Scaling starts from the theme's own sizes each time, so a second build does not multiply the
    // first scale.
    const ThemeData theme = AppTheme::light();
    QFont font = theme.font;
    // A font sized in points reports -1 here and is left as it is.
    if (font.pixelSize() > 0)
        font.setPixelSize(int(std::lround(font.pixelSize() * scale)));
    app->setFont(font);
    app->setPalette(theme.palette);
    app->setStyleSheet(scale == 1.0 ? theme.styleSheet : scaleFontSizes(theme.styleSheet, scale));
    StartAlignment::install();
}

// Drops the route's result. The task is taken by value so that this coroutine keeps it alive while
// waiting.
QCoro::Task<> openRoute(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

// The comparison is exact: "fr_MR" or "FR" starts in Arabic.
KorvaniApp::KorvaniApp(QString language, QString initialRoute)
    : m_language(language == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("ar")),
      m_initialRoute(std::move(initialRoute))
{}

double KorvaniApp::clampTextScale(double systemScale)
{
    // For example, 144 dots per inch give 1.5, held to 1.3, and 72 give 0.75, raised to 0.85.
    return std::clamp(systemScale, minTextScale, maxTextScale);
}

double KorvaniApp::systemTextScale()
{
    if (textScaleSource())
        return textScaleSource()();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

double KorvaniApp::textScale()
{
    return g_textScale;
}

void KorvaniApp::setTextScaleSource(std::function<double()> source)
{
    textScaleSource() = std::move(source);
}

DesktopFrame *KorvaniApp::build(QWidget *root) const
{
    root->setWindowTitle(QStringLiteral("Korvani"));
    g_textScale = clampTextScale(systemTextScale());
    applyTheme(g_textScale);
    kit::Locale::instance().setLanguage(m_language);

    kit::Router &router = kit::Router::instance();
    router.setPages(AppPages::pages());
    // The initial binding: both live for the whole process, started in this order.
    kit::Registry &registry = kit::Registry::instance();
    registry.put(new AuthController(SupabaseService::instance().clientOrNull(), &TermsConsentSheet::ask),
                 true);
    registry.put(new AppGateController, true);

    auto *frame = new DesktopFrame(new GateView(router.view()));
    // A layout already on the root is reused with its margins; only a new one gets zero margins.
    if (!root->layout()) {
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    root->layout()->addWidget(frame);
    kit::Overlay::instance().setHost(frame->column());
    // Not awaited: build() can return the frame while the route is still opening. The overlay has
    // its host by then.
    kit::spawn(openRoute(router.offAllNamed(m_initialRoute)), "first route");
    return frame;
}
