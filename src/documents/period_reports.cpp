/*
 * Turns the lists a page loaded into a saved PDF report. Each export function computes its
 * ReportContent through contentOf, which turns any std::exception thrown by the computation into
 * the fixed French Failure of failOnStoredValue. It then hands the content to
 * exportTemplateReport, which awaits the logo, builds a ReportHeader dated by the clock and a file
 * name, and passes both to saveTemplateReport. That step renders the document on a worker thread
 * and saves the bytes through PdfExportService. Any step may raise Failure, and the chain stops at
 * the first one, before anything is saved.
 */
#include "documents/period_reports.h"

#include "base/failure.h"
#include "base/worker_thread.h"
#include "documents/pdf_export_service.h"
#include "documents/report_template.h"
#include "documents/stored_picture.h"
#include "rules/employees_report.h"
#include "rules/expenses_report.h"
#include "rules/founders_report.h"
#include "rules/partners_report.h"
#include "services/picture_source.h"

#include <QDebug>

#include <memory>

namespace reports {

namespace {

// Milliseconds the logo request may wait (20 s), passed to PictureSource::fetch.
constexpr int kLogoTimeoutMs = 20000;

// A stored value of the wrong kind is the report's failure.
template <typename F>
ReportContent contentOf(F &&compute)
{
    // compute runs at once on the caller's thread; failOnStoredValue never returns, so control
    // never leaves the catch without a throw.
    try {
        return compute();
    } catch (const std::exception &e) {
        // A stored value of the wrong kind, whichever reader met it.
        failOnStoredValue(e);
    }
}

} // namespace

// Logs the technical cause, then raises a Failure whose text is the same whatever the cause, so
// the user always reads one fixed French message.
void failOnStoredValue(const std::exception &cause)
{
    qWarning().noquote() << QStringLiteral("Report figures not computed: ") + errorText(cause);
    throw Failure(QStringLiteral("Les chiffres du rapport n'ont pas pu être calculés : une donnée enregistrée "
                                 "n'a pas la forme attendue (le détail est dans le journal)."));
}

QCoro::Task<QImage> fetchLogo(std::optional<EnterpriseData> enterprise, QString imagesFolder)
{
    // No enterprise, no logo address, or an address of only blanks gives a null image, which the
    // header treats as no logo; nothing is fetched then.
    if (!enterprise || !enterprise->logoUrl || enterprise->logoUrl->trimmed().isEmpty())
        co_return QImage();
    // Kept for the log line and the Failure texts below.
    const QString address = *enterprise->logoUrl;
    PictureBytes picture;
    try {
        picture = co_await PictureSource::fetch(address, imagesFolder, kLogoTimeoutMs);
    } catch (const std::exception &e) {
        // The request's own words (a time-out, a refused connection) go to
        // the log.
        qWarning().noquote() << QStringLiteral("Report logo not downloaded from %1: %2").arg(address, errorText(e));
        throw Failure(QStringLiteral("Le logo n'a pas pu être téléchargé : ") + address);
    }
    // NotFound is no failure: the report is made without a logo, while Refused stops the export.
    switch (picture.outcome) {
    case PictureBytes::Outcome::NotFound: co_return QImage();
    case PictureBytes::Outcome::Refused:
        throw Failure(QStringLiteral("L'adresse du logo ne peut pas être utilisée : ") + address);
    case PictureBytes::Outcome::Loaded: break;
    }
    // Decoded no larger than the logo is printed: a small file may hold a
    // picture too large to decode whole.
    const QImage image = co_await storedpicture::decodeInBackground(picture.bytes, storedpicture::kDocumentBound);
    // A null image means the bytes could not be decoded as a picture.
    if (image.isNull())
        throw Failure(QStringLiteral("Le logo n'est pas une image lisible : ") + address);
    co_return image;
}

QCoro::Task<QString> exportTemplateReport(ReportContent content, std::optional<EnterpriseData> enterprise,
                                          DateTime start, DateTime end, const Clock &clock, QString imagesFolder,
                                          ReportLayout layout)
{
    // The logo comes first: a Failure while fetching it ends the export before any layout or file
    // name is made.
    QImage logo = co_await fetchLogo(enterprise, imagesFolder);
    ReportHeader header{reportDisplayName(enterprise), std::move(logo), start, end, clock.now()};
    QString fileName = reportFileName(content.fileKind, clock.now());
    // saveTemplateReport takes these by value, so moving them hands the coroutine its own copies.
    co_return co_await saveTemplateReport(std::move(content), std::move(header), layout, std::move(fileName));
}

QCoro::Task<QString> saveTemplateReport(ReportContent content, ReportHeader header, ReportLayout layout,
                                        QString fileName)
{
    // Application fonts are registered on the window's thread.
    pdf::fontFamily();
    // Named rather than a temporary of the awaited call: GCC 12 destroys such
    // a temporary twice, freeing its captures too early.
    std::function<QByteArray()> render = [content, header, layout] {
        // The lambda holds its own copies of content, header and layout, so the worker thread
        // reads nothing from this coroutine's frame; the content's title is also passed to render
        // as the PDF's title.
        return buildReportDocument(content, header, layout).render(content.title);
    };
    // A fresh worker for each report, held by a shared_ptr so it lives at least until the run
    // below has been awaited.
    auto worker = std::make_shared<WorkerThread>(QStringLiteral("pdf-report"));
    const QByteArray bytes = co_await worker->run<QByteArray>(std::move(render));
    co_return co_await PdfExportService::save(bytes, fileName);
}

QCoro::Task<QString> exportEmployees(std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                     DateTime start, DateTime end, const Clock &clock, QString imagesFolder)
{
    // Capturing by reference is enough: contentOf calls the lambda before it returns, while the
    // parameters are alive.
    ReportContent content = contentOf([&] { return EmployeesReport::compute(employees, start, end).content(); });
    co_return co_await exportTemplateReport(std::move(content), std::move(enterprise), start, end, clock,
                                            std::move(imagesFolder));
}

QCoro::Task<QString> exportFounders(std::optional<EnterpriseData> enterprise, QList<Employee> people,
                                    QHash<QString, double> dueBalances, DateTime start, DateTime end,
                                    const Clock &clock, QString imagesFolder)
{
    ReportContent content =
        contentOf([&] { return FoundersReport::compute(people, dueBalances, start, end).content(); });
    co_return co_await exportTemplateReport(std::move(content), std::move(enterprise), start, end, clock,
                                            std::move(imagesFolder));
}

QCoro::Task<QString> exportPartners(std::optional<EnterpriseData> enterprise, QList<Partner> partners, DateTime start,
                                    DateTime end, const Clock &clock, QString imagesFolder)
{
    // Read once before the figures, so every partner status is that of the same moment.
    const DateTime now = clock.now();
    ReportContent content = contentOf([&] { return PartnersReport::compute(partners, start, end, now).content(); });
    // Layout B; the other three reports take the default, layout A.
    const ReportLayout layout = ReportLayout::b();
    co_return co_await exportTemplateReport(std::move(content), std::move(enterprise), start, end, clock,
                                            std::move(imagesFolder), layout);
}

QCoro::Task<QString> exportExpenses(std::optional<EnterpriseData> enterprise, QList<Expense> expenses, DateTime start,
                                    DateTime end, const Clock &clock, QString imagesFolder)
{
    ReportContent content = contentOf([&] { return ExpensesReport::compute(expenses, start, end).content(); });
    co_return co_await exportTemplateReport(std::move(content), std::move(enterprise), start, end, clock,
                                            std::move(imagesFolder));
}

} // namespace reports
