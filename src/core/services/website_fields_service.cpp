#include "services/website_fields_service.h"

#include "backends/document_database.h"

namespace {
const QString kCollection = QStringLiteral("Entreprises");
}

QCoro::Task<ValueMap> WebsiteFieldsService::read(QString enterpriseId)
{
    const QString collection = kCollection;
    const DocumentSnapshot snapshot = co_await m_database.get(collection, enterpriseId);
    co_return snapshot.exists ? snapshot.data : ValueMap();
}

QCoro::Task<void> WebsiteFieldsService::update(QString enterpriseId, ValueMap fields)
{
    const QString collection = kCollection;
    co_await m_database.update(collection, enterpriseId, std::move(fields));
}
