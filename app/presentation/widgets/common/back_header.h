#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QToolButton;

// A screen's top bar, 56 high: a back chevron at the start edge, the title centred, the actions
// at the end edge. The chevron asks the navigator that shows the screen for the user's back
// (the screen may refuse it; the only route stays).
class BackHeader : public QFrame
{
    Q_OBJECT
public:
    // Takes ownership of the actions.
    explicit BackHeader(const QString &title = {}, const QList<QWidget *> &actions = {},
                        QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *backButton() const { return m_back; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int barHeight = 56;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void updateChevron();

    QToolButton *m_back;
    QLabel *m_title;
    QList<QWidget *> m_actions;
};
