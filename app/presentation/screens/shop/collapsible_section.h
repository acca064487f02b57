#pragma once

#include <QFrame>

class QToolButton;
class QVBoxLayout;

// A titled block whose lines show only once opened: a header row with the title and a chevron,
// then the lines. Starts closed.
class CollapsibleSection : public QFrame
{
    Q_OBJECT
public:
    explicit CollapsibleSection(const QString &title, QWidget *parent = nullptr);

    // Takes ownership.
    void addLine(QWidget *line);
    // A label line and its value at the end edge.
    void addRow(const QString &label, const QString &value, const QString &objectName = {});
    // A small heading between groups of lines.
    void addHeading(const QString &text);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QToolButton *toggle() const { return m_toggle; }

private:
    QToolButton *m_toggle;
    QWidget *m_body;
    QVBoxLayout *m_lines;
    bool m_open = false;
};
