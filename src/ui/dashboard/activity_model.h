// The rows of the dashboard's recent activity as a list model over the
// feed (its title in the display role); the view paints each row from the
// feed itself. No widgets.
#pragma once

#include "rules/dashboard_figures.h"

#include <QAbstractListModel>

class ActivityModel : public QAbstractListModel {
public:
    // feed must outlive the model.
    explicit ActivityModel(const dashboard::ActivityFeed &feed, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const dashboard::ActivityFeed &m_feed;
};
