// The dialogs of the signed-in account: its personal information (the name;
// the e-mail shown, not edited), its password, and the deletion of the
// account. Each runs its operation on the profile's model and closes once
// it ends; the model announces the outcome.
#pragma once

#include "profile/ledger_views.h"
#include "profile/profile_page_model.h"

namespace profile {

ledger::LedgerDialog *personalInfoDialog(ProfilePageModel &model, QWidget *parent);
ledger::LedgerDialog *changePasswordDialog(ProfilePageModel &model, QWidget *parent);
ledger::LedgerDialog *deleteAccountDialog(ProfilePageModel &model, QWidget *parent);

} // namespace profile
