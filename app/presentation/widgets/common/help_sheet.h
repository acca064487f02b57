#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;
struct HelpEntry;

// The bottom sheet that shows one help topic: a title row with the help badge, a divider, the
// body (scrolling when it is taller than the sheet) and a full-width "فهمت" / "Compris" button.
class HelpSheet : public QWidget
{
    Q_OBJECT
public:
    HelpSheet(const QString &title, const QString &body, const QString &languageCode,
              QWidget *parent = nullptr);

    // Opens the topic in the given language as a bottom sheet of at most 70 % of the column's
    // height and completes when it is closed.
    static QCoro::Task<> open(const HelpEntry &entry, QString languageCode);
    static constexpr double maxHeightRatio = 0.7;

    QString title() const;
    QString body() const;
    QPushButton *button() const { return m_button; }
    QScrollArea *bodyArea() const { return m_bodyArea; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitBody();

    QLabel *m_title = nullptr;
    QWidget *m_badge = nullptr;
    QWidget *m_bodyText = nullptr;
    QScrollArea *m_bodyArea = nullptr;
    QPushButton *m_button = nullptr;
};

// The round help badge: a pale green disc with a green question mark, drawn in `circle`.
// `pressed` darkens the disc (the tap feedback of the help mark).
void paintHelpBadge(QPainter &painter, const QRectF &circle, double glyphSize, bool pressed = false);
