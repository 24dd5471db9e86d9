// Stand-ins for the partner contract and the partner report: a one-page PDF
// that names the partner (or lists the partners), until the full documents
// take their place.
#pragma once

#include "records/enterprise_data.h"
#include "records/records.h"

#include <QByteArray>

QByteArray partnerContractPlaceholder(const EnterpriseData &enterprise, const Partner &partner);
QByteArray partnerReportPlaceholder(const QString &enterpriseName, const QList<Partner> &partners,
                                    const QString &periodText);
