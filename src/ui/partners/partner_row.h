// One partner of the partners list: the closed line (identity with the
// payment preview, project with the end and the status badge, the four
// action buttons) and the details built when it opens (identity, company
// and project, payments with their history, documents).
#pragma once

#include "records/records.h"

#include <QWidget>

#include <functional>
#include <optional>

class ExpandableRow;
struct UnreadablePartner;

struct PartnerRowActions {
    std::function<void(const Partner &)> pay, contract, edit, remove, changeStatus, changeLogo, addDocument;
    std::function<void(const Partner &, const ValueMap &)> editDocument, deleteDocument, openDocument;
};

// What the page computed for the row.
struct PartnerRowData {
    Partner partner;
    QString status;
    std::optional<DateTime> end;
    DateTime now;
    // Where the logo may be read from (PageServices::imagesFolder).
    QString imagesFolder;
};

namespace partner_row {
constexpr int kHeaderHeight = 132;
ExpandableRow *make(const PartnerRowData &data, const PartnerRowActions &actions);
// A stored record that does not read as a partner, as high as a closed
// row: what can be read of it, which values are of the wrong kind, and
// "Supprimer" alone (nothing else would keep what it holds).
QWidget *makeUnreadable(const UnreadablePartner &record, std::function<void()> remove);
} // namespace partner_row
