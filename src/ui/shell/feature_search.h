// The search field of the frame's top bar: it finds sidebar entries and, in
// enterprise mode, the rows of a fixed catalogue of features, and lists
// them in a panel under the top bar. Choosing a result hands its route (a
// section id, or "ai" for the assistant page) to the frame.
#pragma once

#include "shell/desktop_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

// A catalogue row.
struct SearchableFeature {
    QString title;
    QString route; // a section id, or "ai"
    QString icon;
    QStringList keywords;
};

struct SearchResult {
    QString title;
    QString route;
    QString icon;
    bool isNavigation = false; // from a sidebar entry; clear for a catalogue row

    bool operator==(const SearchResult &) const = default;
};

// The 35 catalogue rows, in their order, built anew on every call.
QList<SearchableFeature> searchableFeatures();

namespace FeatureSearch {

// The query: the text trimmed and lower-cased; empty means no search.
QString normalizedQuery(const QString &text);

// The sidebar entries whose label, id and keywords (joined with spaces)
// contain the query, in sidebar order, then, outside partner mode, the
// catalogue rows whose title or one of whose keywords contains it. The
// match is a case-sensitive substring test on lower-cased texts: accents
// count. No ranking, no limit, no removal of doubles.
QList<SearchResult> search(const QString &text, const QList<NavigationItem> &entries, bool partnerMode);
QList<SearchResult> search(const QString &text, const DesktopLayoutModel &model);

} // namespace FeatureSearch

// One row of the results panel.
class SearchResultItem : public QWidget {
    Q_OBJECT
public:
    SearchResultItem(SearchResult result, std::function<void(QString)> onTap, QWidget *parent = nullptr);
    ~SearchResultItem() override;
    const SearchResult &result() const { return m_result; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SearchResult m_result;
    std::function<void(QString)> m_onTap;
    bool m_hovered = false;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};

// The results panel: a heading and a scrolling list of rows. It lives in an
// overlay that covers the whole window; a click on the overlay outside a
// row dismisses.
class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    SearchResultsPanel(const QList<SearchResult> &results, std::function<void(QString)> onSelect,
                       std::function<void()> onDismiss, QWidget *parent = nullptr);
    ~SearchResultsPanel() override;

    QList<SearchResult> results() const { return m_results; }
    QList<SearchResultItem *> items() const { return m_items; }
    bool isAnimating() const;

    static constexpr int kWidth = 320;
    static constexpr int kTop = 80;
    static constexpr int kRightMargin = 24;
    static constexpr int kListHeight = 300;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<SearchResult> m_results;
    QList<SearchResultItem *> m_items;
    std::function<void()> m_onDismiss;
    QVariantAnimation *m_entrance;
    QGraphicsOpacityEffect *m_fade;
};

// The field with its search icon and clear button. It owns the open panel,
// at most one at a time, placed in the field's window.
class FeatureSearchField : public QWidget {
    Q_OBJECT
public:
    explicit FeatureSearchField(QWidget *parent = nullptr);
    ~FeatureSearchField() override;

    static constexpr int kMinimumWidth = 200;
    QSize sizeHint() const override { return QSize(380, 48); }
    QSize minimumSizeHint() const override { return QSize(kMinimumWidth, 48); }

    // The entries to search and the mode, read afresh on every change.
    std::function<QList<NavigationItem>()> entries;
    bool partnerMode = false;
    // Receives the route of a chosen result, after the panel has closed and
    // the field has been emptied.
    std::function<void(QString)> onSelect;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }
    // The open panel, or null.
    SearchResultsPanel *panel() const;
    bool isPanelOpen() const { return panel() != nullptr; }

    // Runs with the field's text on every change, and with "" from the
    // clear button.
    void onSearchChanged(const QString &text);
    void select(const QString &route);
    void dismiss();

private:
    void closePanel();

    QLineEdit *m_edit;
    QToolButton *m_clear;
    QPointer<QWidget> m_overlay;
    QPointer<SearchResultsPanel> m_panel;
};
