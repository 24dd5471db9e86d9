// One founder of the founders list: the closed line (avatar, name and
// contact; position and share; pay, edit and remove) and, for the owner,
// the view that opens under it (what is due, paid and left, description
// and website, documents, and the details, photo and document tools). A
// user who may not manage sees every button locked and a lock in place of
// the chevron; the card then does not open.
#pragma once

#include "kit/column_layout.h"
#include "records/records.h"

#include <QHBoxLayout>
#include <QWidget>

#include <functional>

struct FounderCardInputs {
    Employee founder;
    QString initial;
    double dueBalance = 0;
    bool paymentsApplicable = true;
    bool canExpand = false;
    bool canManage = false;
    // How the founder's address reaches the enterprise, for the owner: a
    // short mark under the share, empty for none; waits: the mark of a
    // place still waiting (else of an address that has no way in).
    QString accessMark;
    QString accessTip;
    bool accessWaits = false;
    // Where the photo may be read from (PageServices::imagesFolder).
    QString imagesFolder;
};

struct FounderCardActions {
    std::function<void()> pay, edit, remove, details, photo, addDocument;
    std::function<void(const ValueMap &)> viewDocument, editDocument, deleteDocument;
    // A contact ("tel:" and the number) or a website pressed.
    std::function<void(const QString &address)> openAddress;
};

namespace founder_card {
constexpr int kHeaderHeight = 112;
constexpr int kActionsWidth = 120;
// The lock of a card that does not open and the space after it.
constexpr int kLockWidth = 20 + 8;

// A line in the list's columns: identity, then role, 3 : 2 of what the
// line leaves them, then what follows the role (the actions, in
// trailing()). Every card and the column heads are given the same columns
// (align), so that they line up: 120 px between them in the program's
// window on a 1280 x 800 screen and wider; in a narrower one the gaps
// shrink, down to 24 px, before a
// name, a position or a share is cut (what a column still cannot hold is
// cut, whole in its tooltip).
class ColumnLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 120;
    static constexpr int kSmallestGap = 24;
    // trailingWidth: the width of what follows the role.
    ColumnLine(const QMargins &margins, QWidget *identity, QWidget *role, int trailingWidth);
    QHBoxLayout *trailing() const { return m_trailing; }
    // Margins that follow the line's size (the column heads above rows
    // that keep a margin at rest and room for their chevron).
    void setMarginsFor(std::function<QMargins(const QSize &)> margins) { m_marginsFor = std::move(margins); }
    // The widths at which the identity and the role read whole.
    int identityWanted() const;
    int roleWanted() const;
    // Gives every line the widths the widest of them want; page: the page
    // that holds them, whose width in the window on a 1280 x 800 screen is
    // defaultWidth.
    static void align(const QList<ColumnLine *> &lines, QWidget *page, int defaultWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_identity;
    QWidget *m_role;
    int m_trailingWidth;
    ColumnLayout *m_columns;
    QHBoxLayout *m_trailing;
    std::function<QMargins(const QSize &)> m_marginsFor;
};

// An ExpandableRow when the card may open, else a plain line.
QWidget *make(const FounderCardInputs &inputs, const FounderCardActions &actions);
// The line of a card made by make.
ColumnLine *line(QWidget *card);
} // namespace founder_card
