// The dialogs of the applications page: adding an application (the
// enterprise chosen in a searchable list, or fixed), editing one, the icon
// picker both use. A write's failure, like the create dialog's check,
// lands in the page's banner, which the open dialog shows too; a second
// "Enregistrer" while a write runs is ignored.
#pragma once

#include "applications/application_config_admin_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace appdialogs {

// A success notice to show on the page.
using Notify = std::function<void(const QString &)>;

// enterpriseId empty: the top bar's add button (the enterprise chosen in
// the dialog); else that enterprise, fixed.
QCoro::Task<void> create(QPointer<QWidget> page, ApplicationConfigAdminModel *model, QString enterpriseId,
                         Notify notify);
QCoro::Task<void> edit(QPointer<QWidget> page, ApplicationConfigAdminModel *model, ApplicationConfig application,
                       Notify notify);
// The chosen icon name, or none when the picker was cancelled.
QCoro::Task<std::optional<QString>> pickIcon(QPointer<QWidget> parent, QString current);

} // namespace appdialogs
