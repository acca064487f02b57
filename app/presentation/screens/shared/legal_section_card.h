#pragma once

#include "core/services/app_content_page.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class Session;

// One section of the legal information screen: a white outlined card whose tile expands to the
// page's body. The support section adds the contacts, the feedback form (signed in only) and the
// credit footer under the text.
class LegalSectionCard : public QWidget
{
    Q_OBJECT
public:
    struct Section
    {
        char16_t icon = 0;
        QString title;
        AppContentPage page;
        bool arabic = true;
        bool support = false;
    };

    // `session` is none while signed out.
    LegalSectionCard(Section section, Session *session, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QPushButton *tile() const { return m_tile; }
    QWidget *body() const { return m_body; }
    // The shown text of the body: the page's body in the section's language, "{phone}" replaced.
    static QString bodyText(const AppContentPage &page, bool arabic);

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

private:
    // Views of a body: trimmed lines, "# " headings, an empty line a 10-px gap, else paragraphs.
    static QList<QWidget *> _renderMarkup(const QString &text);

    QWidget *buildBody();
    QWidget *contactRow(const QString &phone, const QString &email);
    QWidget *supportFeedback();

    Section m_section;
    QPointer<Session> m_session;
    QPushButton *m_tile;
    QLabel *m_chevron;
    QWidget *m_body;
};
