// The engine's root view: the widget the application fills and the host shows.
#pragma once

#include <QWidget>

#include <functional>

namespace engine {

class RootView : public QWidget
{
    Q_OBJECT
public:
    explicit RootView(std::function<void()> onFrame);

protected:
    bool event(QEvent *e) override;

private:
    std::function<void()> m_onFrame;
};

} // namespace engine
