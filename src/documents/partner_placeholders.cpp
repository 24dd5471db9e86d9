/*
 * Renders a one-page A4 PDF in memory for a partner contract or a partner report. Both public
 * functions hand a title and lines of text to onePage, which paints the title in bold and the
 * lines beneath it.
 */
#include "documents/partner_placeholders.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
QByteArray onePage(const QString &title, const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one unit is one point. Lines start at y 120 and step by 18, so 38 lines fit
        // before y passes 800; the rest are dropped.
        writer.setResolution(72);
        writer.setTitle(title);
        QPainter p(&writer);
        QFont heading(QStringLiteral("Inter"), 20, QFont::Bold);
        p.setFont(heading);
        p.drawText(QPointF(48, 80), title);
        p.setFont(QFont(QStringLiteral("Inter"), 11));
        qreal y = 120;
        for (const QString &line : lines) {
            if (y > 800)
                break;
            p.drawText(QPointF(48, y), line);
            y += 18;
        }
    }
    return bytes;
}
} // namespace

QByteArray partnerContractPlaceholder(const EnterpriseData &enterprise, const Partner &partner)
{
    return onePage(QStringLiteral("Contrat de partenariat"),
                   {partner.name, partner.company, enterprise.name});
}

QByteArray partnerReportPlaceholder(const QString &enterpriseName, const QList<Partner> &partners,
                                    const QString &periodText)
{
    // The empty string leaves a blank line between the period and the partner names.
    QStringList lines{enterpriseName, periodText, QString()};
    for (const Partner &p : partners)
        lines << p.name;
    return onePage(QStringLiteral("Rapport partenaires"), lines);
}
