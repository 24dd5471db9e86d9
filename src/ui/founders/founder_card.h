// One founder of the founders list: the closed line (avatar, name and
// contact; position and share; pay, edit and remove) and, for the owner,
// the view that opens under it (what is due, paid and left, description
// and website, documents, and the details, photo and document tools). A
// user who may not manage sees every button locked and a lock in place of
// the chevron; the card then does not open.
#pragma once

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

// A line in the list's columns: identity, then role, 3 : 2 of what the
// line leaves them whatever they hold, so that every card and the column
// heads line up, with 120 px between them at every width (what a narrow
// column cannot hold is cut, whole in its tooltip). What follows the role
// (the actions) goes into trailing().
class ColumnLine : public QWidget {
public:
    static constexpr int kGap = 120;
    ColumnLine(const QMargins &margins, QWidget *identity, QWidget *role);
    QHBoxLayout *trailing() const { return m_row; }
    // Margins that follow the line's size (the column heads above rows
    // that keep a margin at rest and room for their chevron).
    void setMarginsFor(std::function<QMargins(const QSize &)> margins) { m_marginsFor = std::move(margins); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *m_row;
    std::function<QMargins(const QSize &)> m_marginsFor;
};

// An ExpandableRow when the card may open, else a plain line.
QWidget *make(const FounderCardInputs &inputs, const FounderCardActions &actions);
} // namespace founder_card
