#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppLocalizations;
class KvTextField;
class QToolButton;

// The product form's barcode: the field (typed, generated or scanned; read-only once set, with a
// clear button) and the generate, scan and print buttons under it. Printing is the form's, which
// knows the price: the box signals the code to print.
class ProductBarcodeBox : public QWidget
{
    Q_OBJECT
public:
    explicit ProductBarcodeBox(const AppLocalizations &l, QWidget *parent = nullptr);

    // The trimmed code, none when empty.
    std::optional<QString> value() const;
    void setValue(const QString &code);
    // Read-only, clear, generate, scan and print as the field's text says now.
    void draw();

    KvTextField *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *generateButton() const { return m_generate; }
    QToolButton *scanButton() const { return m_scan; }
    QToolButton *printButton() const { return m_print; }

signals:
    void printAsked(const QString &code);

private:
    QCoro::Task<> scan();

    KvTextField *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_generate = nullptr;
    QToolButton *m_scan = nullptr;
    QToolButton *m_print = nullptr;
};
