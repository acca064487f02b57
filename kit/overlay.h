#pragma once

#include "kit/message_bar.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <deque>

class QWidget;

namespace kit {

class OverlayLayer;

struct DialogOptions
{
    // A tap outside the content (or Escape) closes it with nothing.
    bool dismissible = true;
    QColor barrier{0, 0, 0, 138};
    int horizontalInset = 40;
    int verticalInset = 24;
};

struct SheetOptions
{
    bool dismissible = true;
    QColor barrier{0, 0, 0, 138};
    // Tallest the sheet may grow, as a share of the column's height.
    double maxHeightRatio = 0.9;
};

// Dialogs, bottom sheets and message bars drawn inside the window's column (the host), opened
// from anywhere without a view. A dialog or sheet answers its caller through a task: the value
// given to close(), or nothing (an invalid QVariant) when dismissed by a tap outside it.
// A switch of the interface language closes every dialog and sheet (answering nothing, as a
// dismissal) and cancels the message bars: what they say was written in the old language.
class Overlay : public QObject
{
    Q_OBJECT
public:
    explicit Overlay(QObject *parent = nullptr);
    ~Overlay() override;

    static Overlay &instance();

    // The column everything is drawn over; without one the active window is used.
    void setHost(QWidget *host);
    QWidget *host() const;

    // Takes ownership of `content`.
    QCoro::Task<QVariant> dialog(QWidget *content, const DialogOptions &options = {});
    QCoro::Task<QVariant> bottomSheet(QWidget *content, const SheetOptions &options = {});

    // Closes the dialog or sheet that holds `inside` (its content or any widget in it).
    static bool close(QWidget *inside, const QVariant &result = {});
    // Closes the topmost dialog or sheet.
    bool closeTop(const QVariant &result = {});
    // Closes every dialog and sheet, topmost first, each answering nothing.
    void closeAll();
    int openCount() const;

    // Takes ownership of `content`. One bar at a time: see MessageBarOptions::replace.
    MessageBar *showMessageBar(QWidget *content, const MessageBarOptions &options = {});
    // Cancels the bar showing and every bar waiting.
    void cancelMessageBars();
    MessageBar *currentMessageBar() const;
    int waitingMessageBars() const;

signals:
    // A dialog or sheet has just been shown over the host.
    void layerOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *resolveHost() const;
    QCoro::Task<QVariant> open(OverlayLayer *layer);
    void showNextBar();

    QPointer<QWidget> m_host;
    QList<QPointer<OverlayLayer>> m_layers;
    QPointer<MessageBar> m_bar;
    std::deque<QPointer<MessageBar>> m_waiting;
};

} // namespace kit
