#pragma once

#include <QWidget>

class QStackedLayout;

namespace kit {

// Stacks the router's screens and shows the top one. It also hears the user's back: Escape (or
// the Back key) that no widget of the screen took, and the mouse's back button anywhere over it.
class NavigatorView : public QWidget
{
    Q_OBJECT
public:
    explicit NavigatorView(QWidget *parent = nullptr);

    void push(QWidget *screen);
    // Takes the screen out and deletes it once control returns to the event loop (it may be
    // the one whose button asked to leave).
    void remove(QWidget *screen);
    // Puts `fresh` at the place of `old`, shown when `old` was; `old` goes as with remove().
    void replace(QWidget *old, QWidget *fresh);
    QWidget *top() const;
    int count() const;

    // The navigator that shows `widget`, or nullptr when it is not inside one.
    static NavigatorView *of(const QWidget *widget);

public slots:
    // A back asked by the user (a header's chevron, for one); the router decides.
    void requestBack();

signals:
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusTopIfLost();

    QStackedLayout *m_stack;
};

} // namespace kit
