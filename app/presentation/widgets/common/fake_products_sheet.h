#pragma once

#include "data/models/product_model.h"
#include "data/models/report_evidence.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AppButton;
class QCheckBox;

// Evidence for a fake-products report: the user ticks which of the shop's products are fake.
// Answers the ids in tick order with a summary naming them in list order, or none when the sheet
// is closed without confirming.
QCoro::Task<std::optional<ReportEvidence>> pickFakeProducts(QList<ProductModel> products, QString language);

// The sheet behind pickFakeProducts.
class FakeProductsSheet : public QWidget
{
    Q_OBJECT
public:
    FakeProductsSheet(QList<ProductModel> products, QString language, QWidget *parent = nullptr);

    QStringList selection() const { return m_selected; }
    QList<QCheckBox *> rows() const { return m_rows; }
    AppButton *confirmButton() const { return m_confirm; }
    // The evidence of the current selection (none when nothing is ticked).
    std::optional<ReportEvidence> evidence() const;

private:
    void toggled(int index, bool on);
    void refresh();

    QList<ProductModel> m_products;
    // The sheet's language: its product names and texts.
    QString m_language;
    bool m_arabic;
    QStringList m_selected;
    QList<QCheckBox *> m_rows;
    AppButton *m_confirm;
};
