#include "documents/distribution_placeholder.h"

#include "base/formatting.h"
#include "rules/distribution_figures.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QByteArray distributionSummaryPdf(const distribution::Calculation &calculation, const DateTime &generatedAt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("Rapport des distributions"));
        writer.setCreator(QStringLiteral("Brivane Vedureve"));

        QPainter p(&writer);
        const qreal width = writer.width();
        qreal y = 0;
        QFont title(QStringLiteral("Inter"));
        title.setPixelSize(22);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x0F, 0x17, 0x2A));
        p.drawText(QRectF(0, y, width, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Rapport des distributions"));
        y += 34;
        QFont small(QStringLiteral("Inter"));
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(QColor(0x64, 0x74, 0x8B));
        p.drawText(QRectF(0, y, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Généré le ") + formatDate(generatedAt));
        y += 30;

        const distribution::Totals &t = calculation.totals;
        qsizetype payments = 0;
        for (const auto &partner : calculation.partners)
            payments += partner.payments.size();
        const QList<std::pair<QString, QString>> rows{
            {QStringLiteral("Paiements recus"), distribution::money(t.received)},
            {QStringLiteral("Nombre d'encaissements"), QString::number(payments)},
            {QStringLiteral("Réalisation"), distribution::money(t.realization)},
            {QStringLiteral("Fondateurs"), distribution::money(t.founders)},
            {QStringLiteral("Introduction"), distribution::money(t.introduction)},
            {QStringLiteral("Part des personnes"), distribution::money(t.people)},
            {QStringLiteral("Part Brivane"), distribution::money(t.productShare)},
            {QStringLiteral("Fonds entreprise"), distribution::money(t.enterpriseFund)},
            {QStringLiteral("Parts fondateurs"), toFixed(calculation.shareTotal, 0) + QStringLiteral(" %")},
        };
        QFont body(QStringLiteral("Inter"));
        body.setPixelSize(13);
        p.setFont(body);
        for (const auto &[label, value] : rows) {
            p.setPen(QColor(0xE2, 0xE8, 0xF0));
            p.drawLine(QPointF(0, y + 26), QPointF(width, y + 26));
            p.setPen(QColor(0x0F, 0x17, 0x2A));
            p.drawText(QRectF(0, y, width / 2, 26), Qt::AlignLeft | Qt::AlignVCenter, label);
            p.drawText(QRectF(width / 2, y, width / 2, 26), Qt::AlignRight | Qt::AlignVCenter, value);
            y += 28;
        }
        p.end();
    }
    return bytes;
}

QString distributionReportFileName(const DateTime &generatedAt)
{
    return QStringLiteral("Rapport_Distributions_") + QString::number(generatedAt.millisecondsSinceEpoch())
           + QStringLiteral(".pdf");
}
