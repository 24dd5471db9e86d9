// The partner contract: a partnership contract of 34 articles between the
// operating company (for the product, represented by the partner's project
// manager) and the partner's company, in an annual and a lifetime variant,
// written into the user's Downloads folder. Its fixed texts carry no
// accents; the partner's data is printed as stored, typographic quotes,
// dashes and no-break spaces folded.
#pragma once

#include "base/date_time.h"
#include "documents/pdf_layout.h"
#include "records/enterprise_data.h"
#include "records/records.h"

#include <QCoroTask>
#include <QImage>

#include <optional>

namespace contract {

inline const QString kFailurePrefix = QStringLiteral("Impossible de générer le contrat : ");
inline const QString kNoDownloads = QStringLiteral("Le dossier Downloads est introuvable sur cet appareil.");
inline const QString kSavedSuffix = QStringLiteral(" téléchargé dans Downloads.");

// Curly single and double quotes become straight ones, en and em dashes
// hyphens, the no-break space an ordinary space.
QString safe(QString text);
// dd/mm/yyyy.
QString date(const DateTime &value);
// "Abonnement 1 an" ... "Abonnement a vie"; another plan id unchanged.
QString planLabel(const QString &plan);

// The partner with each project-manager field it does not hold at all (an
// empty one counts as held) taken from the founder named by its
// projectManagerId; unchanged without such a founder.
Partner withProjectManager(Partner partner, const QList<Employee> &founders);

// The titles of the 34 articles, in order.
QStringList articleTitles();

// The laid-out contract; logo may be null (then no logo anywhere).
pdf::Document build(const EnterpriseData &enterprise, const Partner &partner, const QImage &logo);

// The enterprise's logo, or a null image: no address, one that does not
// begin with "http" as stored (an embedded image-folder address excepted),
// an answer outside 200..299, a failure or bytes that are no image.
// imagesFolder: the embedded image host's folder, whose files may be read.
QCoro::Task<QImage> loadLogo(std::optional<QString> address, QString imagesFolder);

// The finished PDF (rendered off the window's thread).
QCoro::Task<QByteArray> generate(EnterpriseData enterprise, Partner partner, QString imagesFolder);

// Writes bytes into the existing Downloads folder under fileName through a
// temporary file, so a failed write keeps an earlier contract of that name;
// returns the path. Raises Failure with kNoDownloads when there is no
// Downloads folder (it is never created), or when the write fails.
QCoro::Task<QString> saveToDownloads(QByteArray bytes, QString fileName);

} // namespace contract
