#pragma once

#include <QScrollArea>

class QHBoxLayout;
class QPushButton;

// A horizontally scrolling row of choice chips, optionally in groups split by thin vertical
// lines. A chip is a flat rounded button; a selected one has the accent background and a bold
// label. The wheel scrolls the row sideways.
class ChipRow : public QScrollArea
{
    Q_OBJECT
public:
    explicit ChipRow(QWidget *parent = nullptr);

    QPushButton *addChip(const QString &text);
    void addSeparator();

    // A checkable chip its owner lays out, outside a row: white with an outline, the accent and a
    // bold label when checked. Its look is the application style sheet's "variant" "option".
    enum class OptionSize { regular, compact };
    static QPushButton *optionChip(const QString &text, OptionSize size = OptionSize::regular);

    static void setSelected(QPushButton *chip, bool selected);
    static bool isSelected(const QPushButton *chip);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QHBoxLayout *m_layout;
};
