#include "documents/report_placeholder.h"

#include "base/formatting.h"
#include "rules/report_data.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QList<std::pair<QString, QString>> reportSummaryLines(const ValueMap &data)
{
    QList<std::pair<QString, QString>> lines;
    for (const reportdata::Metric &m : reportdata::catalogue())
        lines.append({m.label, reportdata::metricValue(m.key, data)});
    return lines;
}

QByteArray reportSummaryPdf(const Report &report, const ValueMap &data, const DateTime &generatedAt)
{
    const auto lines = reportSummaryLines(data); // before any drawing: a wrong value raises here
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(72);
        writer.setTitle(report.name);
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
                   p.fontMetrics().elidedText(report.name, Qt::ElideRight, int(width)));
        y += 34;
        QFont small(QStringLiteral("Inter"));
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(QColor(0x64, 0x74, 0x8B));
        p.drawText(QRectF(0, y, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Période : ") + formatDateUnpadded(report.startDate) + QStringLiteral(" - ")
                       + formatDateUnpadded(report.endDate) + QStringLiteral("    Généré le ")
                       + formatDate(generatedAt));
        y += 30;
        QFont body(QStringLiteral("Inter"));
        body.setPixelSize(13);
        p.setFont(body);
        for (const auto &[label, value] : lines) {
            p.setPen(QColor(0xE2, 0xE8, 0xF0));
            p.drawLine(QPointF(0, y + 26), QPointF(width, y + 26));
            p.setPen(QColor(0x0F, 0x17, 0x2A));
            p.drawText(QRectF(0, y, width * 0.65, 26), Qt::AlignLeft | Qt::AlignVCenter, label);
            p.drawText(QRectF(width * 0.65, y, width * 0.35, 26), Qt::AlignRight | Qt::AlignVCenter, value);
            y += 28;
        }
        p.end();
    }
    return bytes;
}

QString storedReportFileName(const Report &report, const DateTime &generatedAt)
{
    return QStringLiteral("Rapport_") + report.name + QLatin1Char('_')
           + QString::number(generatedAt.millisecondsSinceEpoch()) + QStringLiteral(".pdf");
}
