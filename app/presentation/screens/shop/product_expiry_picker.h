#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QPushButton;
class QToolButton;

// The product form's expiry: a button showing the day (or none) that opens the date picker from
// tomorrow on, and a clear button while a day is set. Signals each day chosen or cleared.
class ProductExpiryPicker : public QWidget
{
    Q_OBJECT
public:
    // `texts` is the language the day picker and "none" are written in.
    ProductExpiryPicker(const AppLocalizations &texts, std::optional<QDate> expiry,
                        QWidget *parent = nullptr);

    std::optional<QDate> expiry() const { return m_expiry; }
    void setExpiry(const std::optional<QDate> &expiry);
    QPushButton *button() const { return m_button; }
    QToolButton *clearButton() const { return m_clear; }

signals:
    void expiryChanged(const std::optional<QDate> &expiry);

private:
    QCoro::Task<> pick();
    void draw();

    const AppLocalizations &m_texts;
    std::optional<QDate> m_expiry;
    QPushButton *m_button = nullptr;
    QToolButton *m_clear = nullptr;
};
