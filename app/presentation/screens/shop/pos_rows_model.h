#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>

#include <functional>

// The rows of a point-of-sale picker. Rows are read from the caller's list when drawn, so a list of
// thousands opens as fast as a short one; ticks, when the rows have them, are kept by id in the
// order ticked.
class PosRowsModel : public QAbstractListModel
{
public:
    struct Source
    {
        int count = 0;
        std::function<QString(int)> id;
        std::function<QString(int)> text;
        // A row that can't be chosen is drawn faint and can't be ticked.
        std::function<bool(int)> enabled;
    };

    explicit PosRowsModel(bool tickable, QObject *parent = nullptr);

    void setSource(Source source);
    void setIcon(const QIcon &icon) { m_icon = icon; }
    void setFaintColor(const QColor &color) { m_faint = color; }
    // Every row this tall (0: the delegate's own measure). The list sizes all rows from its last
    // one, so a short last row would cut the two-line rows above it.
    void setRowHeight(int height) { m_rowHeight = height; }
    void setOnTicked(std::function<void()> onTicked) { m_onTicked = std::move(onTicked); }
    const QStringList &ticked() const { return m_ticked; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool enabledRow(int row) const;

    bool m_tickable;
    Source m_source;
    QIcon m_icon;
    QColor m_faint;
    int m_rowHeight = 0;
    QStringList m_ticked;
    std::function<void()> m_onTicked;
};
