// The columns of a list's rows and of the titles above them, laid out
// alike: columns that take shares of the width or a fixed width, with a
// gap before each. The gaps keep their size while the row has room for
// every shared column's smallest width at its share; in a narrower row they
// shrink together, down to a smallest gap; then the shared columns leave
// their proportions (each keeping its smallest width), and last the fixed
// columns that may narrow give way, down to their own smallest width. Rows
// and titles given the same columns line up.
#pragma once

#include <QLayout>
#include <QList>

class ColumnLayout : public QLayout {
public:
    struct Column {
        int share = 0;     // parts of the width left to the shared columns
        int width = 0;     // a fixed width (share 0)
        int gapBefore = 0; // ignored for the first column
        int minimum = 0;   // the smallest width (a fixed column: 0, it keeps its width)
    };

    ColumnLayout(const QList<Column> &columns, int smallestGap, QWidget *parent = nullptr);
    ~ColumnLayout() override;

    // The items fill the columns in order; a nested layout is added with
    // addColumnLayout.
    void addColumnLayout(QLayout *layout);

    // Where each column lies in a row of that inner width (tests, titles).
    QList<QPair<int, int>> columnSpans(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    // As high as its highest item at its column's width (a title that
    // wraps in a narrow column).
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<Column> m_columns;
    int m_smallestGap;
    QList<QLayoutItem *> m_items;
};
