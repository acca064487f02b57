#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

class BackHeader;
class LegalSectionCard;
class ProgressSpinner;
class QVBoxLayout;

// "/legal": the terms of use, the privacy policy and support as three expandable cards, from
// the maker's published pages or the built-in ones, for anyone, signed in or not.
class LegalInfoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LegalInfoScreen(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    BackHeader *header() const { return m_header; }
    QList<LegalSectionCard *> cards() const { return m_cards; }
    // The language of the sections: the user's, else the interface's, "ar" without either.
    static QString sectionLanguage();

private:
    QCoro::Task<> loadContent();
    void build();

    bool m_loading = true;
    BackHeader *m_header;
    ProgressSpinner *m_spinner;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<LegalSectionCard *> m_cards;
};
