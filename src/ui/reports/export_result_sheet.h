// The sheets that announce how a stored report's export ended: a green
// badge, "Export réussi !" and the buttons "Ouvrir" (opens the saved file)
// and "Fermer"; or a red badge, "Échec de l'export" and the error's text.
// Both delete themselves when closed.
#pragma once

#include "kit/dialog_sheet.h"

DialogSheet *exportSuccessSheet(QWidget *parent, const QString &path);
DialogSheet *exportFailureSheet(QWidget *parent, const QString &message);
