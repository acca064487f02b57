/*
 * Answers the view's questions by passing the row number to functions the caller supplies through
 * setSource(). Only the count is stored, so the caller must set the source again whenever its list
 * changes. Ticks are kept apart from the source and outlive it.
 */
#include "presentation/screens/shop/pos_rows_model.h"

#include <QColor>
#include <QSize>

PosRowsModel::PosRowsModel(bool tickable, QObject *parent) : QAbstractListModel(parent), m_tickable(tickable)
{}

// The reset makes the view forget its indexes and read the rows anew. m_ticked is left alone: a
// product hidden by a search is still ticked when its row returns.
void PosRowsModel::setSource(Source source)
{
    beginResetModel();
    m_source = std::move(source);
    endResetModel();
}

int PosRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : m_source.count;
}

bool PosRowsModel::enabledRow(int row) const
{
    // Without a test, every row is enabled.
    return !m_source.enabled || m_source.enabled(row);
}

QVariant PosRowsModel::data(const QModelIndex &index, int role) const
{
    // The caller's functions index their list unchecked, so a row past the count must stop here.
    if (!index.isValid() || index.row() >= m_source.count)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_source.text(row);
    case Qt::UserRole:
        return m_source.id(row);
    case Qt::DecorationRole:
        return m_icon.isNull() ? QVariant() : QVariant(m_icon);
    case Qt::CheckStateRole:
        if (!m_tickable)
            return {};
        return m_ticked.contains(m_source.id(row)) ? Qt::Checked : Qt::Unchecked;
    case Qt::SizeHintRole:
        return m_rowHeight > 0 ? QVariant(QSize(1, m_rowHeight)) : QVariant();
    case Qt::ForegroundRole:
        // An empty answer leaves the view's own text colour.
        return enabledRow(row) || !m_faint.isValid() ? QVariant() : QVariant(m_faint);
    default:
        return {};
    }
}

bool PosRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_tickable || role != Qt::CheckStateRole || !index.isValid() || !enabledRow(index.row()))
        return false;
    const QString id = m_source.id(index.row());
    if (value.value<Qt::CheckState>() == Qt::Checked) {
        // An id is held once at most, so the list's size is the number of ticks.
        if (!m_ticked.contains(id))
            m_ticked.append(id);
    } else {
        m_ticked.removeAll(id);
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Called after the change, so the listener reads the new ticks.
    if (m_onTicked)
        m_onTicked();
    return true;
}

Qt::ItemFlags PosRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (!m_tickable)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A row that isn't enabled ignores clicks. Tickable rows aren't selectable: the tick is the
    // choice.
    return enabledRow(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable;
}
