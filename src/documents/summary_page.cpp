/*
 * Draws a SummaryPage onto a single A4 PDF page held in memory and returns its bytes. The painter
 * lays out text from top to bottom with a running y: the title (elided to the width), the
 * subtitle, then each row's label and value above a rule. No new page is ever started, however
 * many rows there are.
 */
#include "documents/summary_page.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QByteArray summaryPagePdf(const SummaryPage &page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        // At 72 dots per inch one unit is one point, so the sizes and row heights below are in
        // points. width is the A4 width less the 18 mm margins on each side.
        writer.setResolution(72);
        writer.setTitle(page.title);
        writer.setCreator(QStringLiteral("Brivane Vedureve"));

        QPainter p(&writer);
        const qreal width = writer.width();
        qreal y = 0;
        QFont title(QStringLiteral("Inter"));
        title.setPixelSize(22);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x0F, 0x17, 0x2A));
        p.drawText(QRectF(0, y, width, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(page.title, Qt::ElideRight, int(width)));
        y += 34;
        QFont small(QStringLiteral("Inter"));
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(QColor(0x64, 0x74, 0x8B));
        p.drawText(QRectF(0, y, width, 18), Qt::AlignLeft | Qt::AlignVCenter, page.subtitle);
        y += 30;
        QFont body(QStringLiteral("Inter"));
        body.setPixelSize(13);
        p.setFont(body);
        // With the default 0.5 the label and value halves are equal; 0.3 on a 500-unit width gives
        // labels 150 units and values 350.
        const qreal split = width * page.labelWidth;
        for (const auto &[label, value] : page.rows) {
            p.setPen(QColor(0xE2, 0xE8, 0xF0));
            p.drawLine(QPointF(0, y + 26), QPointF(width, y + 26));
            p.setPen(QColor(0x0F, 0x17, 0x2A));
            p.drawText(QRectF(0, y, split, 26), Qt::AlignLeft | Qt::AlignVCenter, label);
            p.drawText(QRectF(split, y, width - split, 26), Qt::AlignRight | Qt::AlignVCenter, value);
            // Each row takes 28 units: 26 for the text, with the rule on its bottom edge, then a
            // 2-unit gap.
            y += 28;
        }
        p.end();
    }
    return bytes;
}
