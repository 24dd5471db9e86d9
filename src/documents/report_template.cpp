/*
 * Builds a period report's document from a ReportContent, a ReportHeader and a ReportLayout.
 * buildReportDocument stacks the header row, title, period, headline box and one titled table per
 * section into a single flow with a right-aligned page counter as footer, then adds a
 * bottom-aligned signature page. keepWithNext and keepWithPrevious hold section titles to their
 * tables and the closing line to the last table. The layouts differ only in sizes and gaps;
 * storedReport starts from b.
 */
#include "documents/report_template.h"

#include "base/formatting.h"
#include "base/text.h"

using namespace pdf;
namespace colors = reportcolors;

namespace {

// The logo and its gap keep their natural widths; the name column has weight 1 and takes the rest
// of the row, so a long name wraps there.
NodePtr headerRow(const ReportContent &content, const ReportHeader &header, const ReportLayout &l)
{
    QList<Flex> items;
    if (!header.logo.isNull()) {
        // Without a logo, neither the image nor its gap is added, so the name starts at the left
        // margin.
        items << Flex{fittedImage(header.logo, l.logoSize)} << Flex{space(0, l.logoGap)};
    }
    // However long the name, the header keeps to its few lines.
    TextStyle name = textStyle(l.nameSize, true, colors::text);
    name.maxLines = 3;
    items << Flex{column({text(header.displayName, name), space(l.nameGap),
                          text(content.tagLine, textStyle(l.tagSize, true, colors::accent, 1.1))}),
                  1};
    return row(items, CrossAlign::Center);
}

NodePtr headline(const ReportContent &content, const ReportLayout &l)
{
    BoxStyle s;
    s.padding = QMarginsF(l.headlinePadding, l.headlinePadding, l.headlinePadding, l.headlinePadding);
    s.fill = colors::fill;
    s.borderColor = colors::border;
    s.borderWidth = 1;
    // The label has weight 1 and fills the row, pushing the figure, at its natural width, to the
    // right edge; a negative figure takes the negative colour.
    return box(row({Flex{text(content.headlineLabel, textStyle(l.headlineLabelSize, false, colors::muted)), 1},
                    Flex{text(content.headlineFigure,
                              textStyle(l.headlineFigureSize, true,
                                        content.headlineNegative ? colors::negative : colors::accent))}}),
               s);
}

NodePtr table(const ReportSection &section, const ReportLayout &l, double firstColumnWeight)
{
    TableStyle s;
    s.cellSize = l.cellSize;
    s.padding = l.cellPadding;
    s.firstColumnWeight = firstColumnWeight;
    s.borderWidth = 0.5;
    s.borderColor = colors::border;
    s.headerFill = colors::accent;
    s.headerText = colors::white;
    s.text = colors::text;
    s.evenFill = colors::white;
    s.oddFill = colors::fill;
    // The header row is accent with white text; body rows alternate white and fill, starting with
    // white.
    return std::make_shared<Table>(section.headers, section.rows, s);
}

} // namespace

ReportLayout ReportLayout::a()
{
    // Positional values follow ReportLayout's field order from margins to closingSize, so the logo
    // is 54 points square here; titleAbove and the subtitle fields keep their defaults.
    return {
        QMarginsF(30, 30, 30, 34), 54, 12, 17, 3, 9, 18, 23, 5, 9, 14, 11, 8.5, 15, 10, 1.1, 16, 7, 7.5, 6, 16, 7.5};
}

ReportLayout ReportLayout::b()
{
    // Same order as layout A, with larger sizes throughout, such as a 58-point logo.
    return {QMarginsF(34, 34, 34, 40), 58, 14, 18, 4, 10, 22, 25, 6, 10, 18, 12, 9, 16, 11, 1.2, 18, 8, 8, 7, 20, 8};
}

ReportLayout ReportLayout::storedReport()
{
    ReportLayout l = b();
    l.titleAbove = 2;
    // With closingAbove at 0, buildReportDocument adds no space before the closing line.
    l.closingAbove = 0;
    return l;
}

namespace {

NodePtr signatureColumn(const QString &label, double gap, NodePtr mark)
{
    return column({text(label, textStyle(8, true, colors::muted)), space(gap), std::move(mark)});
}

NodePtr signatureFooter(const QColor &ink)
{
    BoxStyle signatureBox;
    signatureBox.fill = colors::white;
    signatureBox.borderColor = colors::border;
    signatureBox.borderWidth = 0.7;
    signatureBox.height = 39;
    // Weights 4, 4 and 2 share what the two 18-point gaps leave: on a 400-point row, 364 remain,
    // giving 145.6, 145.6 and 72.8. Start puts the three labels on one top line although the
    // columns differ in height.
    const NodePtr row3 =
        row({Flex{signatureColumn(QStringLiteral("Nom complet du signataire"), 22, rule(0.7, ink)), 4},
             Flex{space(0, 18)}, Flex{signatureColumn(QStringLiteral("Signature"), 7, box(nullptr, signatureBox)), 4},
             Flex{space(0, 18)}, Flex{signatureColumn(QStringLiteral("Date de signature"), 22, rule(0.7, ink)), 2}},
            CrossAlign::Start);
    BoxStyle frame;
    frame.padding = QMarginsF(14, 14, 14, 12);
    frame.fill = colors::fill;
    frame.borderColor = colors::border;
    frame.borderWidth = 0.7;
    // The three columns sit inside a padded, filled and bordered frame.
    return box(row3, frame);
}

} // namespace

NodePtr signatureBlock(const QColor &ink, const QString &lastLine, double lastLineSize)
{
    return column({text(QStringLiteral("Validation et signature"), textStyle(11, true, ink, 1.2)), space(3),
                   text(QStringLiteral("Document vérifié et approuvé par la personne habilitée."),
                        textStyle(8, false, colors::muted)),
                   space(8), signatureFooter(ink), space(16),
                   text(lastLine, textStyle(lastLineSize, false, colors::muted))});
}

QString reportDisplayName(const std::optional<EnterpriseData> &enterprise)
{
    const QString name = enterprise ? trimText(enterprise->name) : QString();
    return name.isEmpty() ? QStringLiteral("Entreprise") : name;
}

Document buildReportDocument(const ReportContent &content, const ReportHeader &header, const ReportLayout &l)
{
    // Formatted once and shared by the closing line and the signature page.
    const QString today = formatDate(header.today);
    QList<NodePtr> body;
    body << headerRow(content, header, l) << space(l.headerGap);
    // Only storedReport sets titleAbove, so layouts A and B add no space here.
    if (l.titleAbove > 0)
        body << space(l.titleAbove);
    body << text(content.title, textStyle(l.titleSize, true, colors::text)) << space(l.titleGap)
         << text(QStringLiteral("Période analysée : ") + reporttext::date(header.start) + QStringLiteral(" au ")
                     + reporttext::date(header.end),
                 textStyle(l.periodSize, false, colors::muted))
         << space(l.periodGap) << headline(content, l);
    for (const ReportSection &section : content.sections) {
        // A section's title and subtitle stay on the page of its table's
        // first rows.
        body << space(l.sectionAbove)
             << keepWithNext(text(section.title.toUpper(),
                                  textStyle(l.sectionSize, true, colors::text, l.sectionSpacing)));
        // Without a subtitle, the section title is followed directly by the gap below it.
        if (!section.subtitle.isEmpty())
            body << keepWithNext(space(l.subtitleGap))
                 << keepWithNext(text(section.subtitle, textStyle(l.subtitleSize, false, colors::muted)));
        // The gap under the title is kept with next too, so the chain from the title to the
        // table's first rows is never split between pages.
        body << keepWithNext(space(l.sectionBelow)) << table(section, l, content.firstColumnWeight);
    }
    // The closing line goes with the last table's end, never alone on a page.
    if (l.closingAbove > 0)
        body << keepWithPrevious(space(l.closingAbove));
    // content.closingSentence is joined right after the date, with nothing between them.
    body << keepWithPrevious(text(QStringLiteral("Document généré le ") + today + content.closingSentence,
                                  textStyle(l.closingSize, false, colors::muted)));

    PageFormat format;
    format.margins = l.margins;
    Document document;
    // Called for each page; the third of five pages reads "Page 3 / 5".
    document.addFlow(format, body, [](int page, int count) {
        return text(QStringLiteral("Page %1 / %2").arg(page).arg(count),
                    textStyle(8, false, colors::muted, 0, Qt::AlignRight));
    });
    // The signature page uses the same margins and follows the flow's last page; its last line
    // ends the date with a full stop instead of the closing sentence.
    document.addBottomPage(format, signatureBlock(colors::text,
                                                  QStringLiteral("Document généré le ") + today + QLatin1Char('.'), 8));
    return document;
}
