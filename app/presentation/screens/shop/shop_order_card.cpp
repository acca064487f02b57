#include "presentation/screens/shop/shop_order_card.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/busy_ids.h"
#include "presentation/screens/shared/order_card_parts.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/screens/shop/prep_time_dialog.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/order_status_stepper.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kFlag = 0xE153;
constexpr char16_t kCheckCircle = 0xE86C;
constexpr char16_t kReturn = 0xE31B;

// A reason typed for a refusal or a return: the trimmed text ("" when empty), or none when the
// dialog was cancelled.
QCoro::Task<std::optional<QString>> askReason(QString title, QString confirm)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("reasonDialog"));
    KvTextField::Options options;
    options.hint = Texts::refusalReasonOptional(l);
    options.keyboardType = KvKeyboardType::multiline;
    options.maxLines = 2;
    auto *field = new KvTextField(QString(), options);
    field->setObjectName(QStringLiteral("reasonField"));
    card->addContent(field);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("reasonCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card); });
    QPushButton *ok = card->addTextAction(confirm);
    ok->setObjectName(QStringLiteral("reasonConfirm"));
    ok->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 700; }").arg(AppTheme::error().name()));
    QObject::connect(ok, &QPushButton::clicked, card,
                     [card, field] { kit::Overlay::close(card, field->text().trimmed()); });
    const QVariant result = co_await kit::Overlay::instance().dialog(card);
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace

OrderCard::OrderCard(OrderModel order, QString lineLanguage, bool highlighted, std::shared_ptr<BusyIds> busy,
                     Session &session, QWidget *parent)
    : TapSurface(parent), m_order(std::move(order)), m_lineLanguage(std::move(lineLanguage)),
      m_highlighted(highlighted), m_busy(std::move(busy)), m_session(&session), m_controller(session.shop())
{
    connect(this, &TapSurface::tapped, this, [this] {
        kit::navigate(kit::Router::instance().toNamed(Routes::orderDetails, QVariant::fromValue(m_order)),
                      "order details");
    });
    setObjectName(QStringLiteral("orderCard"));
    setAttribute(Qt::WA_StyledBackground);
    paintBackground(m_highlighted ? 1 : 0);
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(
        new UserAvatar(m_order.customerPhotoUrl().value_or(QString()), 40, MaterialIcon::personOutline));
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(OrderCardParts::title(m_order.displayCustomerName().value_or(Texts::anonymous(l)),
                                         QStringLiteral("orderCustomer")));
    m_age = new QLabel;
    m_age->setTextFormat(Qt::PlainText);
    m_age->setObjectName(QStringLiteral("orderAge"));
    m_age->setAlignment(OrderCardParts::startAligned());
    AppStyle::setText(m_age, TextSize::small, TextTone::inkFaint);
    who->addWidget(m_age);
    top->addLayout(who, 1);
    column->addLayout(top);

    column->addWidget(new OrderStatusStepper(m_order, true));

    const QList<OrderItemModel> &items = m_order.orderItems();
    QList<QWidget *> lines;
    for (int i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
        const OrderItemModel &item = items.at(i);
        auto *line = new QLabel;
        line->setTextFormat(Qt::PlainText);
        OrderCardParts::styleLine(line);
        line->setAlignment(OrderCardParts::startAligned());
        // The name is isolated, so the line keeps the interface's order and the bullet leads.
        line->setProperty("fullText", Bidi::compose(QStringLiteral("• %1 × %2"),
                                                    {Bidi::isolate(item.localName(m_lineLanguage)),
                                                     Fmt::qty(item.quantity())}));
        line->setText(line->property("fullText").toString());
        lines.append(line);
        m_lines.append(line);
    }
    column->addLayout(
        OrderCardParts::linesRow(items, 48, lines,
                                 OrderCardParts::amount(m_order.total(), QStringLiteral("orderTotal"),
                                                        AppStyle::px(TextSize::label), AppTheme::ink())));

    if (m_order.orderStatus() == OrderStatus::Preparing && m_order.prepDeadline())
        column->addLayout(OrderCardParts::countdownRow(m_countdown));

    column->addLayout(OrderCardParts::detailsLink(l));

    if (QWidget *actions = _buildActions())
        column->addWidget(actions);
    m_busy->follow(this, m_order.id(), [this](bool busy) { setActionsEnabled(!busy); });
    tick();
}

void OrderCard::paintBackground(double level)
{
    m_level = level;
    // White to light green at 22 % opacity, each channel in step.
    QColor highlight = AppTheme::accent();
    highlight.setAlphaF(0.22f);
    const QColor white = AppTheme::white();
    const auto mix = [level](float from, float to) { return from + (to - from) * float(level); };
    const QColor background =
        QColor::fromRgbF(mix(white.redF(), highlight.redF()), mix(white.greenF(), highlight.greenF()),
                         mix(white.blueF(), highlight.blueF()), mix(white.alphaF(), highlight.alphaF()));
    setStyleSheet(
        QStringLiteral("QFrame#orderCard { background: %1; border-radius: %2px; border: 1px solid %3; }")
            .arg(background.name(QColor::HexArgb))
            .arg(AppTheme::cardRadius)
            .arg(AppTheme::outline().name()));
}

void OrderCard::animateHighlight(bool on)
{
    m_highlighted = on;
    if (!m_tween)
        m_tween = new kit::Tween(std::chrono::milliseconds(300), this);
    m_tween->disconnect(this);
    const double from = m_level;
    const double to = on ? 1 : 0;
    connect(m_tween, &kit::Tween::progressed, this,
            [this, from, to](double v) { paintBackground(from + (to - from) * v); });
    m_tween->start();
}

void OrderCard::tick()
{
    const AppLocalizations &l = AppLocalizations::current();
    const QDateTime now = kit::Clock::current().now();
    m_age->setText(_ago(m_order.createdAt(), now, l));
    if (m_countdown && m_order.prepDeadline()) {
        m_countdown->setText(Texts::timeLeftPrefix(l) +
                             _fmtRemaining(now.secsTo(*m_order.prepDeadline()), l));
    }
}

QString OrderCard::_ago(const QDateTime &createdAt, const QDateTime &now, const AppLocalizations &l)
{
    Q_UNUSED(l);
    const qint64 minutes = createdAt.secsTo(now) / 60;
    if (minutes < 60)
        return QString::number(std::max<qint64>(0, minutes)) + QStringLiteral(" min");
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + QStringLiteral("h");
    const QDate day = createdAt.toLocalTime().date();
    return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
}

QString OrderCard::_fmtRemaining(qint64 seconds, const AppLocalizations &l)
{
    return OrderCardParts::remaining(seconds, l);
}

QPushButton *OrderCard::actionButton(const QString &name, const QString &label)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    m_actions.append(button);
    return button;
}

QWidget *OrderCard::_buildActions()
{
    const AppLocalizations &l = AppLocalizations::current();
    const OrderStatus status = m_order.orderStatus();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    if (status == OrderStatus::Pending) {
        column->addLayout(_pendingRow(l));
        return box;
    }
    if (status == OrderStatus::Accepted) {
        QPushButton *start = actionButton(QStringLiteral("orderStartPreparing"), Texts::startPreparing(l));
        start->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; }"));
        connect(start, &QPushButton::clicked, this,
                [this] { kit::spawn(_acceptDialog(), "order acceptance"); });
        column->addWidget(start);
        column->addWidget(_returnButton(), 0, Qt::AlignHCenter);
        return box;
    }
    if (status == OrderStatus::Preparing) {
        QPushButton *ready = actionButton(QStringLiteral("orderMarkReady"), Texts::markReady(l));
        ready->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; }"));
        connect(ready, &QPushButton::clicked, this, [this] {
            if (!begin())
                return;
            const QString id = m_order.id();
            kit::spawn(runDecision(m_busy, m_controller, id,
                                   [id](ShopController &shop) { return shop.updateOrderStatus(id); }),
                       "order ready");
        });
        column->addWidget(ready);
        column->addWidget(_returnButton(), 0, Qt::AlignHCenter);
        return box;
    }
    if (status == OrderStatus::Ready) {
        column->addWidget(_readyNotice(l));
        column->addWidget(_returnButton(), 0, Qt::AlignHCenter);
        return box;
    }
    delete box;
    return nullptr;
}

// Report, refuse and accept, side by side.
QHBoxLayout *OrderCard::_pendingRow(const AppLocalizations &l)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *report = new IconButton(kFlag, 22, AppTheme::error(), QStringLiteral("orderReport"));
    report->setToolTip(Texts::reportOrder(l));
    connect(report, &QToolButton::clicked, this, [this] { kit::spawn(_reportOrder(), "order report"); });
    row->addWidget(report);
    QPushButton *reject = actionButton(QStringLiteral("orderReject"), Texts::refuseOrder(l));
    reject->setProperty("variant", "outlined");
    reject->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; min-height: 40px; }")
                              .arg(AppTheme::error().name()));
    connect(reject, &QPushButton::clicked, this, [this] { kit::spawn(_rejectDialog(), "order refusal"); });
    row->addWidget(reject, 1);
    QPushButton *accept = actionButton(QStringLiteral("orderAccept"), Texts::accept(l));
    accept->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; }"));
    connect(accept, &QPushButton::clicked, this, [this] { kit::spawn(_acceptDialog(), "order acceptance"); });
    row->addWidget(accept, 1);
    return row;
}

QFrame *OrderCard::_readyNotice(const AppLocalizations &l)
{
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("orderReadyNotice"));
    QColor tint = AppTheme::success();
    tint.setAlphaF(0.12f);
    notice->setStyleSheet(QStringLiteral("QFrame#orderReadyNotice { background: %1; border-radius: 10px; }")
                              .arg(tint.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(OrderCardParts::icon(kCheckCircle, 18, AppTheme::success()));
    auto *text = new QLabel(Texts::awaitingCustomerConfirmation(l));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                            .arg(AppTheme::textOnTint(AppTheme::success(), tint.alphaF()).name()));
    row->addWidget(text, 1);
    return notice;
}

QPushButton *OrderCard::_returnButton()
{
    const AppLocalizations &l = AppLocalizations::current();
    QPushButton *button = actionButton(QStringLiteral("orderReturn"), Texts::returnOrder(l));
    button->setProperty("variant", "text");
    button->setIcon(MaterialIcon::icon(kReturn, 18, AppTheme::error(), AppTheme::inkFaint()));
    button->setIconSize(QSize(18, 18));
    AppStyle::setTextTone(button, TextTone::error);
    connect(button, &QPushButton::clicked, this, [this] { kit::spawn(_returnDialog(), "order return"); });
    return button;
}

void OrderCard::setActionsEnabled(bool enabled)
{
    for (QPushButton *button : m_actions)
        button->setEnabled(enabled);
}

bool OrderCard::begin()
{
    return m_busy->begin(m_order.id());
}

QCoro::Task<> OrderCard::runDecision(std::shared_ptr<BusyIds> busy, QPointer<ShopController> controller,
                                     QString id, std::function<QCoro::Task<>(ShopController &)> call)
{
    try {
        if (controller)
            co_await call(*controller);
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
    busy->end(id);
}

QCoro::Task<> OrderCard::_acceptDialog()
{
    if (!begin())
        co_return;
    const QString id = m_order.id();
    std::shared_ptr<BusyIds> busy = m_busy;
    const QPointer<ShopController> controller = m_controller;
    const std::optional<int> minutes = co_await PrepTimeDialog::ask();
    if (!minutes) {
        busy->end(id);
        co_return;
    }
    const int chosen = *minutes;
    co_await runDecision(busy, controller, id,
                         [id, chosen](ShopController &shop) { return shop.acceptOrder(id, chosen); });
}

QCoro::Task<> OrderCard::reasonDecision(QString title, QString confirm,
                                        std::function<QCoro::Task<>(ShopController &, QString, QString)> call)
{
    if (!begin())
        co_return;
    const QString id = m_order.id();
    std::shared_ptr<BusyIds> busy = m_busy;
    const QPointer<ShopController> controller = m_controller;
    const std::optional<QString> reason = co_await askReason(title, confirm);
    if (!reason) {
        busy->end(id);
        co_return;
    }
    const QString text = *reason;
    co_await runDecision(busy, controller, id,
                         [call, id, text](ShopController &shop) { return call(shop, id, text); });
}

QCoro::Task<> OrderCard::_rejectDialog()
{
    const QString title = Texts::refuseOrder(AppLocalizations::current());
    co_await reasonDecision(title, title, [](ShopController &shop, QString id, QString text) {
        return shop.rejectOrder(id, text);
    });
}

QCoro::Task<> OrderCard::_returnDialog()
{
    const AppLocalizations &l = AppLocalizations::current();
    co_await reasonDecision(
        Texts::returnOrder(l), Texts::returnAction(l),
        [](ShopController &shop, QString id, QString text) { return shop.returnOrder(id, text); });
}

QStringList OrderCard::reportReasonKeys(const ShopController &controller, const OrderModel &order)
{
    QStringList keys;
    for (const PaymentProofModel &proof : controller.pendingPayments()) {
        if (proof.isOrder() && proof.orderId() == order.id()) {
            keys.append(QStringLiteral("fake_payment_info"));
            break;
        }
    }
    keys.append(QStringLiteral("other"));
    return keys;
}

ReportEvidence OrderCard::reportExtras(const OrderModel &order, bool arabic)
{
    ReportEvidence extras;
    extras.orderTotal = order.total();
    const QString name = order.customerName().value_or(QString());
    if (!name.isEmpty())
        extras.customerName = name;
    // Sent to the backend: without isolates.
    const QString total = Bidi::strip(Fmt::wholeMoney(order.total()));
    extras.summary = Texts::pendingOrderSummary.pick(arabic).arg(
        total, name.isEmpty() ? Texts::summaryACustomer.pick(arabic) : name);
    return extras;
}

QCoro::Task<> OrderCard::_reportOrder()
{
    if (!m_controller)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    QList<ReportReason> reasons;
    for (const QString &key : reportReasonKeys(*m_controller, m_order)) {
        reasons.append(
            {key, key == QLatin1String("other") ? Texts::other(l) : Texts::reasonFakePaymentInfo(l)});
    }
    const OrderModel order = m_order;
    const bool arabic = !l.isFrench();
    ReportSheet::Options options;
    options.orderId = order.id();
    options.collectExtras = [order, arabic](QString) -> QCoro::Task<std::optional<ReportEvidence>> {
        co_return reportExtras(order, arabic);
    };
    std::optional<QString> target;
    if (!order.customerId().isEmpty())
        target = order.customerId();
    co_await ReportSheet::show(Session::of(m_session), reasons, QStringLiteral("report_order"), target,
                               options);
}
