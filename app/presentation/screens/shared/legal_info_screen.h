#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class BackHeader;
class LegalSectionCard;
class ProgressSpinner;
class QVBoxLayout;
class Session;

// "/legal": the terms of use, the privacy policy and support as three expandable cards, from
// the maker's published pages or the built-in ones, for anyone, signed in or not (the feedback
// form, signed in only, goes through `session`, none while signed out).
class LegalInfoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LegalInfoScreen(Session *session, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    BackHeader *header() const { return m_header; }
    QList<LegalSectionCard *> cards() const { return m_cards; }
    // The language of the sections: the user's, else the interface's, "ar" without either.
    static QString sectionLanguage();

private:
    QCoro::Task<> loadContent();
    void build();

    QPointer<Session> m_session;
    bool m_loading = true;
    BackHeader *m_header;
    ProgressSpinner *m_spinner;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<LegalSectionCard *> m_cards;
};
