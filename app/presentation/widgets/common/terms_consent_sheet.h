#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

// Asks for consent to the terms of use and the privacy policy. Neither a tap outside nor a drag
// closes it; the system's back (Escape) refuses, as the refuse button does. The two rows open
// the maker's pages in the browser and leave the sheet in place. Records nothing: callers act
// on the answer.
class TermsConsentSheet : public QWidget
{
    Q_OBJECT
public:
    // True only when the user accepted.
    static QCoro::Task<bool> show();
    // The user's answer, or nothing when the app closed the sheet itself (the lock screen clears
    // what it covers, a language switch closes every sheet): no one refused then.
    static QCoro::Task<std::optional<bool>> ask();

    // The maker's web address followed by the page's path.
    static QString termsAddress();
    static QString privacyAddress();

    QPushButton *termsRow() const { return m_terms; }
    QPushButton *privacyRow() const { return m_privacy; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *refuseButton() const { return m_refuse; }

private:
    explicit TermsConsentSheet(QWidget *parent = nullptr);
    void buildIntro(QWidget *card, QVBoxLayout *layout);
    void buildLinks(QVBoxLayout *layout);
    void buildAnswers(QWidget *card, QVBoxLayout *layout);
    QPushButton *linkRow(char16_t icon, const QString &label, const QString &address);

    QPushButton *m_terms;
    QPushButton *m_privacy;
    QPushButton *m_accept;
    QPushButton *m_refuse;
};
