#pragma once

#include "data/models/order_model.h"

#include <QColor>
#include <QList>
#include <QString>

class AppLocalizations;
class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

// The pieces the order, history and payment cards of both sides are built from, so that the
// customer's and the shop's cards keep one look.
class OrderCardParts
{
public:
    OrderCardParts() = delete;

    // Set explicitly: a plain label aligns by its own text, so a Latin name would keep to the left
    // in Arabic and an Arabic name to the right in French.
    static Qt::Alignment startAligned();

    // A white card with the theme's radius and outline, styled under its object name.
    static void styleCard(QFrame *card, const QString &objectName);
    // The card's bold heading (shop or customer name), at the start side.
    static QLabel *title(const QString &text, const QString &objectName);
    // A rounded status pill's style: the colour on a light tint of itself.
    static QString pillStyle(const QColor &colour);
    static QLabel *pill(const QString &text, const QColor &colour, const QString &objectName);
    // "#REF" of the order, muted, at the start side.
    static QLabel *reference(const QString &orderId, const QString &objectName);
    // Fmt::wholeMoney of the amount, bold.
    static QLabel *amount(Decimal value, const QString &objectName, int pixelSize, const QColor &colour);
    // "Raison: …" of a cancelled order, wrapped, in the error colour.
    static QLabel *reason(const QString &reason, const QString &objectName, int pixelSize,
                          const AppLocalizations &l);

    // An icon glyph of the Material font at `size` in `colour`.
    static QLabel *icon(char16_t glyph, int size, const QColor &colour);
    // The first line's photo, or a placeholder when it has none.
    static QWidget *thumb(const QList<OrderItemModel> &items, int size);
    // An order line's text style; the text is the caller's.
    static void styleLine(QWidget *line);
    // Thumb, the lines beside it and the total at the top end.
    static QHBoxLayout *linesRow(const QList<OrderItemModel> &items, int thumbSize,
                                 const QList<QWidget *> &lines, QLabel *total);
    // The timer icon and the countdown label (stored in `countdown`), for a preparing order.
    static QHBoxLayout *countdownRow(QLabel *&countdown);
    // "Détails de la commande ›" at the end side.
    static QHBoxLayout *detailsLink(const AppLocalizations &l);

    // "M:SS" under an hour, "H:MM:SS" from one hour, "Temps écoulé" when negative.
    static QString remaining(qint64 seconds, const AppLocalizations &l);
};
