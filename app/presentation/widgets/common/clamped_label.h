#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Text wrapped to at most a number of lines, the last one cut with an ellipsis when the text is
// longer. Font and colour come from the style sheet like a QLabel's (its text colour is the
// palette's window text). Its height follows its width.
class ClampedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ClampedLabel(const QString &text = {}, int maxLines = 2, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int maxLines() const { return m_maxLines; }
    // Qt::AlignLeft (the default) is the leading edge, mirrored right to left.
    void setAlignment(Qt::Alignment alignment);

    // The lines shown at `width`, the last one elided when the text does not fit.
    QStringList visibleLines(int width) const;
    QStringList visibleLines() const { return visibleLines(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Qt::LayoutDirection textDirection() const;

    QString m_text;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
