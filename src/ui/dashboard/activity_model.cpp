/*
 * Serves the dashboard's activity feed as a flat list model: one row per feed entry, showing its
 * title as display text and nothing under any other role.
 */
#include "dashboard/activity_model.h"

ActivityModel::ActivityModel(const dashboard::ActivityFeed &feed, QObject *parent)
    : QAbstractListModel(parent), m_feed(feed)
{
}

int ActivityModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_feed.size()); }

QVariant ActivityModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_feed.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_feed.at(index.row()).title;
    return {};
}
