// The web applications configured for an enterprise, one
// "EnterpriseApplications" document each, and the shared service that reads
// and writes them and announces every accepted write.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "base/value.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

struct Backends;
class DocumentDatabase;

struct ApplicationConfig {
    static inline const QString kDefaultName = QStringLiteral("Nouvelle application");
    static inline const QString kDefaultIcon = QStringLiteral("apps_rounded");

    QString id;
    QString enterpriseId;
    QString name = kDefaultName;
    QString description;
    QString url;
    QString iconName = kDefaultIcon; // kept trimmed, never empty
    bool isBlocked = false;
    DateTime createdAt;
    DateTime updatedAt;

    // Lenient with absent keys ("now" from the clock for absent or
    // unparsable dates, which may be ISO text or database timestamps); a
    // present text or flag of another kind raises ConversionError.
    static ApplicationConfig fromMap(const ValueMap &map, const QString &id, const Clock &clock = Clock::system());
    // The 8 stored keys, in field order, dates as ISO text.
    ValueMap toMap() const;

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> description;
        std::optional<QString> url;
        std::optional<QString> iconName;
        std::optional<bool> isBlocked;
    };
    // id, enterpriseId and createdAt are kept; an omitted replacement keeps
    // the current value; the icon name is normalised either way.
    ApplicationConfig copyWith(const DateTime &updatedAt, const Changes &changes = {}) const;

    // The icon name as stored: trimmed, "apps_rounded" when empty.
    static QString normalizedIconName(const QString &name);
    // The 21 icon names an application may show, in display order.
    static const QStringList &iconNames();
    // The trimmed icon name when it is one of iconNames() (case counts),
    // else "apps_rounded".
    QString effectiveIconName() const;
    // The glyph of the icons font that draws an icon name: the name without
    // "_rounded", except "vodarado_rounded", drawn as "business"; a name
    // outside iconNames() is drawn as "apps".
    static QString iconGlyph(const QString &name);
    QString glyph() const { return iconGlyph(effectiveIconName()); }
    // What the dialogs show for an icon name: "vodarado_rounded" is
    // "business"; any other name loses "_rounded" and its "_" become blanks.
    static QString iconDisplayName(const QString &name);

    friend bool operator==(const ApplicationConfig &, const ApplicationConfig &) = default;
};

class ApplicationConfigService : public QObject {
    Q_OBJECT
public:
    explicit ApplicationConfigService(Backends &backends, QObject *parent = nullptr);

    // Sorted by lower-cased name; empty on any error.
    QCoro::Task<QList<ApplicationConfig>> getApplicationsForEnterprise(QString enterpriseId);
    // Ignores the record's id; returns the new document's id.
    QCoro::Task<QString> createApplication(ApplicationConfig application);
    QCoro::Task<void> updateApplication(ApplicationConfig application);
    QCoro::Task<void> deleteApplication(QString applicationId);

Q_SIGNALS:
    // After each write the database accepted.
    void changed();

private:
    Backends &m_backends;
    DocumentDatabase &m_db;
};

Q_DECLARE_METATYPE(ApplicationConfig)
