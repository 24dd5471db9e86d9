// The columns of a list's rows and of the titles above them, laid out
// alike: columns that take shares of the width or a fixed width, with a
// gap before each. The gaps keep their size while the row has room for
// every shared column's smallest width at its share; in a narrower row they
// shrink together, down to a smallest gap; then the shared columns leave
// their proportions (each keeping its smallest width), and last the fixed
// columns that may narrow give way, down to their own smallest width. Rows
// and titles given the same columns line up.
//
// A shared column may also want more than its smallest width (what it holds
// reads whole at that width): the gaps shrink and the proportions give way
// for it as for its smallest width, but in a row too narrow even then the
// columns are narrowed below what they want, each by its part of what is
// lacking, and what they hold is cut.
#pragma once

#include <QLayout>
#include <QList>

#include <functional>

class ColumnLayout : public QLayout {
public:
    struct Column {
        int share = 0;     // parts of the width left to the shared columns
        int width = 0;     // a fixed width (share 0)
        int gapBefore = 0; // ignored for the first column
        int minimum = 0;   // the smallest width (a fixed column: 0, it keeps its width)
        int wanted = 0;    // a shared column: the width its content wants (0: its smallest)
    };

    ColumnLayout(const QList<Column> &columns, int smallestGap, QWidget *parent = nullptr);
    ~ColumnLayout() override;

    // The items fill the columns in order; a nested layout is added with
    // addColumnLayout.
    void addColumnLayout(QLayout *layout);

    // Other widths for the same columns (what they hold changed).
    void setColumns(const QList<Column> &columns);
    // The inner width the row has in the window's default size, given its
    // inner width now: at that width and wider the gaps keep their full
    // size whatever the columns want, a column wanting more than its share
    // there being cut instead.
    void setFullGapsFrom(std::function<int(int width)> widthAtDefault);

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
    std::function<int(int)> m_fullGapsFrom;
    QList<QLayoutItem *> m_items;
};
