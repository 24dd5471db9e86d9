// The website fields of an enterprise's own document ("Entreprises"/<id>),
// read and written for the website page: one read of the whole document,
// partial updates, and the stored form of a published site and of its
// domain's state, written here and nowhere else.
#pragma once

#include "base/value.h"
#include "services/partner_website_worker_service.h"

#include <QCoroTask>
#include <QString>

class DocumentDatabase;

class WebsiteFieldsService {
public:
    explicit WebsiteFieldsService(DocumentDatabase &database) : m_database(database) {}

    // The document's fields, an empty map when it does not exist. Raises
    // the database's failures.
    QCoro::Task<ValueMap> read(QString enterpriseId);
    // Writes the given fields, leaving the others as they are. Raises the
    // database's failures.
    QCoro::Task<void> update(QString enterpriseId, ValueMap fields);
    // A site the worker published or already held: "websiteSiteId",
    // "websiteSiteUrl", the public address ("websiteUrl") and the domain
    // asked for; the domain as created ("websiteCustomDomain") and its state
    // when the worker gave them. Raises the database's failures.
    QCoro::Task<void> recordPublished(QString enterpriseId, WorkerDeploymentResult site);
    // The domain's state as the worker last gave it, with the public
    // address once the domain is connected. Raises the database's failures.
    QCoro::Task<void> recordDomainStatus(QString enterpriseId, WebsiteDomainStatus status);

private:
    DocumentDatabase &m_database;
};
