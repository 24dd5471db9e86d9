// A long scrolling list that builds only the rows in view. Rows have one
// known height while closed; a row that grows (an expandable row opened)
// reports its new height itself, so no row is measured to lay the list out.
// A header widget (a page's top bar, figures and column titles) scrolls
// above the rows.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QMap>

#include <functional>

class LazyRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget *(int index)>;

    explicit LazyRowList(QWidget *parent = nullptr);

    void setHeader(QWidget *header);
    // Replaces every row: count rows of rowHeight pixels while closed.
    void setRows(int count, int rowHeight, RowFactory factory);
    int count() const { return m_count; }
    // The built row at index, or null when it is out of view.
    QWidget *rowWidget(int index) const { return m_built.value(index); }
    int builtRowCount() const { return int(m_built.size()); }
    // Scrolls so that the row at index is in view and builds it.
    QWidget *showRow(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    int headerHeight() const;
    int rowTop(int index) const;
    int rowHeight(int index) const;
    int rowAt(int y) const;
    int contentHeight() const;
    void relayout();

    QWidget *m_header = nullptr;
    int m_count = 0;
    int m_rowHeight = 1;
    RowFactory m_factory;
    QHash<int, QWidget *> m_built;
    QMap<int, int> m_tall; // rows whose height differs from m_rowHeight
    bool m_laying = false;
};
