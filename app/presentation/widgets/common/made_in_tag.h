#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

// The credit footer: the logo, the maker's credit (opens the credit address in the browser) and
// the version line "v<version> (<build>)", always left to right, shown once the package
// information has arrived. Every tag of the process shares one package-information query.
class MadeInTag : public QWidget
{
    Q_OBJECT
public:
    explicit MadeInTag(QWidget *parent = nullptr);

    QPushButton *creditButton() const { return m_credit; }
    QLabel *versionLabel() const { return m_version; }

    static constexpr int logoHeight = 46;

private:
    QCoro::Task<> showVersion();
    QCoro::Task<> openCredit();

    QPushButton *m_credit;
    QLabel *m_version;
};
