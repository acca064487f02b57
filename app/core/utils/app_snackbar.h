#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFrame;
class QWidget;

// The one style of transient message bar for errors, successes and information: at the top of
// the screen for 2 seconds, replacing at once any bar that is showing or waiting. Callable from
// anywhere without a view; returns at once.
class AppSnackbar
{
public:
    AppSnackbar() = delete;

    enum class Kind { Error, Success, Info };

    static void error(const QString &message) { show(Kind::Error, message); }
    static void success(const QString &message) { show(Kind::Success, message); }
    static void info(const QString &message) { show(Kind::Info, message); }
    static void show(Kind kind, const QString &message);

    // Red for errors, near black otherwise.
    static QColor background(Kind kind);
    // The Material icon of the kind (outlined error mark, check in a circle, "i" mark).
    static QChar icon(Kind kind);

    // The bar's content row: the kind's icon (20, white), a gap of 10 and the message (white,
    // 14) taking the rest of the width. The presenter places it in a floating bar with a margin
    // of 12, padding 16 and corner radius 12 on background(kind).
    static QWidget *createContent(Kind kind, const QString &message, QWidget *parent = nullptr);

    // The whole bar: the content row with padding 16 on background(kind), corner radius 12.
    static QFrame *createBar(Kind kind, const QString &message, QWidget *parent = nullptr);

    // Geometry and timing the presenter applies.
    static constexpr int margin = 12;
    static constexpr int padding = 16;
    static constexpr int radius = 12;
    static constexpr int durationMs = 2000;
    static constexpr int animationMs = 250;

    // Shows a bar; it must first cancel any bar showing or waiting. The default presenter is the
    // state kit's message bar; tests and hosts may install their own. An empty function restores
    // the default.
    using Presenter = std::function<void(Kind kind, const QString &message)>;
    static void setPresenter(Presenter presenter);
};
