#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>

class ProgressSpinner;

// The filled button of every form: the theme's elevated button, or a given background colour.
// Without a press action it is disabled; while loading it shows only a small spinner and is
// disabled whatever its action is.
class AppButton : public QPushButton
{
    Q_OBJECT
public:
    struct Options
    {
        bool loading = false;
        QColor color;      // invalid: the theme's colour
        char16_t icon = 0; // a MaterialIcon glyph before the label; 0: none
    };

    AppButton(const QString &label, std::function<void()> onPressed, const Options &options,
              QWidget *parent = nullptr);
    AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setOnPressed(std::function<void()> onPressed);
    void setLoading(bool loading);
    bool isLoading() const { return m_options.loading; }
    void setColor(const QColor &color);

    ProgressSpinner *spinner() const { return m_spinner; }

    static constexpr int spinnerSize = 22;
    static constexpr int iconSize = 20;
    static constexpr int iconGap = 8;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_label;
    std::function<void()> m_onPressed;
    Options m_options;
    ProgressSpinner *m_spinner;
};
