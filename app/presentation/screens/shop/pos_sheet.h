#pragma once

#include <QCoroTask>
#include <QFrame>

class PosRowsModel;
class QLabel;
class QLineEdit;
class QListView;
class QVBoxLayout;

// The card of a point-of-sale picker, shown as a bottom sheet: a title, a search field, the list
// and an optional footer. Each picker signals its own choice; a sheet closed with nothing (a tap
// outside, Escape, a language switch) says cancelled().
class PosSheet : public QFrame
{
    Q_OBJECT
public:
    // Shows the sheet over the window, which takes it and deletes it once closed; done when closed.
    QCoro::Task<> present();
    QLineEdit *searchField() const { return m_search; }

signals:
    void cancelled();

protected:
    PosSheet(const QString &title, const QString &hint, QWidget *parent = nullptr);
    void setBody(QWidget *body, QWidget *footer = nullptr);
    // Closes the sheet with an answer, before its choice is signalled.
    void closeWith(const QVariant &answer);

    // A list of one row height, that of a two-line row, drawing `model`'s rows.
    static QListView *makeList(const QString &name, PosRowsModel *model);
    // As tall as the rows need, within the sheet's own limit.
    static void fitHeight(QListView *list, int rows);
    // "No results", shown in place of a list that has no row: a shop without any, or a search
    // that matches none.
    static QLabel *makeEmptyNote(const QString &name);
    // `list` and its empty note, in one column.
    static QWidget *listOrNote(QListView *list, QLabel *note);

private:
    QVBoxLayout *m_column = nullptr;
    QLineEdit *m_search = nullptr;
};
