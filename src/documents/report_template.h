// The one design of the period reports: a header with the logo and the
// enterprise's name, the title, the period, a headline box, sections of
// framed tables, a closing line and a page counter, then a signature page.
// Layout A serves the employees, founders and expenses reports; layout B
// the partners report and the PDF of a stored report.
#pragma once

#include "base/date_time.h"
#include "documents/pdf_layout.h"
#include "records/enterprise_data.h"
#include "rules/report_content.h"

#include <optional>

struct ReportLayout {
    QMarginsF margins;
    double logoSize, logoGap;
    double nameSize, nameGap;
    double tagSize;
    double headerGap;
    double titleSize, titleGap;
    double periodSize, periodGap;
    double headlinePadding, headlineLabelSize, headlineFigureSize;
    double sectionSize, sectionSpacing, sectionAbove, sectionBelow;
    double cellSize, cellPadding;
    double closingAbove, closingSize;
    double titleAbove = 0;
    double subtitleSize = 8, subtitleGap = 3; // under a section title that has one

    static ReportLayout a();
    static ReportLayout b();
    // Layout B as a stored report prints it: a little air above the title
    // and the closing line right under the last table.
    static ReportLayout storedReport();
};

namespace reportcolors {
inline const QColor text{QStringLiteral("#1E293B")};
inline const QColor accent{QStringLiteral("#10B981")};
inline const QColor muted{QStringLiteral("#64748B")};
inline const QColor fill{QStringLiteral("#F1F5F9")};
inline const QColor border{QStringLiteral("#CBD5E1")};
inline const QColor negative{QStringLiteral("#EF4444")};
inline const QColor white{Qt::white};
} // namespace reportcolors

struct ReportHeader {
    QString displayName;
    QImage logo; // null: no logo box
    DateTime start;
    DateTime end;
    DateTime today; // the date the document says it was made
};

// The enterprise's trimmed name; "Entreprise" without a record or a name.
QString reportDisplayName(const std::optional<EnterpriseData> &enterprise);

// The signature page's block: "Validation et signature", its note, the
// frame for the signatory's name, signature and date, then lastLine in
// lastLineSize points; ink colours the title and the lines to sign on.
pdf::NodePtr signatureBlock(const QColor &ink, const QString &lastLine, double lastLineSize);

pdf::Document buildReportDocument(const ReportContent &content, const ReportHeader &header, const ReportLayout &layout);
