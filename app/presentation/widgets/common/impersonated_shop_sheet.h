#pragma once

#include "data/models/report_evidence.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class KvTextField;
class QPushButton;
class QVBoxLayout;

// A genuine shop the user may name as the one being impersonated.
struct ShopChoice
{
    QString id;
    QString name;
};

// Evidence for an impersonation report: one of the user's shops, or the genuine shop's invitation
// code (trimmed, upper case). None when the sheet is closed without confirming.
QCoro::Task<std::optional<ReportEvidence>> pickImpersonatedShop(QList<ShopChoice> shops);

// The sheet behind pickImpersonatedShop. Choosing a shop empties the code; typing a code
// un-chooses the shop.
class ImpersonatedShopSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ImpersonatedShopSheet(QList<ShopChoice> shops, QWidget *parent = nullptr);

    std::optional<QString> chosenShopId() const { return m_chosen; }
    QList<QPushButton *> rows() const { return m_rows; }
    KvTextField *codeField() const { return m_code; }
    AppButton *confirmButton() const { return m_confirm; }
    // What the sheet answers now (none when neither a shop nor a code is given).
    std::optional<ReportEvidence> evidence() const;

private:
    void buildHeader(QVBoxLayout *layout);
    void buildShopList(QVBoxLayout *layout);
    QPushButton *buildShopRow(int index, QWidget *list);
    void buildCodeField(QVBoxLayout *layout);
    void buildConfirm(QVBoxLayout *layout);
    void choose(int index);
    void refresh();

    QList<ShopChoice> m_shops;
    bool m_arabic;
    std::optional<QString> m_chosen;
    QList<QPushButton *> m_rows;
    KvTextField *m_code;
    AppButton *m_confirm;
};
