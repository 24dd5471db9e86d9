#include "kit/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace theme {

namespace {
const QString kIconFamily = QStringLiteral("Material Icons");
const QString kTextFamily = QStringLiteral("Inter");
} // namespace

bool install()
{
    bool ok = true;
    const QStringList installed = QFontDatabase::families();
    for (const char *path : {"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                             "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
                             "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
                             "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
                             "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"}) {
        // The icons font is always taken from its TrueType file: a system
        // that also installs it compressed (WOFF2) would otherwise have it
        // decompressed each time it is loaded.
        const bool icons = QLatin1String(path).contains(QLatin1String("Material"));
        if ((icons || !installed.contains(kTextFamily)) && QFontDatabase::addApplicationFont(QLatin1String(path)) < 0)
            ok = false;
    }
    QFont base(kTextFamily);
    base.setPixelSize(14);
    QApplication::setFont(base);
    return ok;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(kTextFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont iconFont(int pixelSize)
{
    QFont f(kIconFamily);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString iconText(const QString &name)
{
    QString n = name;
    if (n.endsWith(QLatin1String("_rounded")))
        n.chop(8);
    return n;
}

QIcon icon(const QString &name, int pixelSize, const QColor &color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(pixelSize, pixelSize) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(pixelSize));
    p.setPen(color);
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(name));
    return QIcon(pm);
}

IconLabel::IconLabel(const QString &name, int pixelSize, const QColor &color, QWidget *parent)
    : QLabel(parent), m_size(pixelSize)
{
    setFont(iconFont(pixelSize));
    setAlignment(Qt::AlignCenter);
    setFixedSize(pixelSize, pixelSize);
    setIcon(name);
    setColor(color);
}

void IconLabel::setIcon(const QString &name) { setText(iconText(name)); }

void IconLabel::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

void showSnackBar(QWidget *anchor, const QString &text, Notice kind, int durationMs)
{
    if (!anchor)
        return;
    QWidget *window = anchor->window();
    auto *bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    bar->setFont(font(14, QFont::Medium));
    const QString background = kind == Notice::Success ? kAccent.name() : kind == Notice::Error ? kError.name() : QStringLiteral("#1E293B");
    bar->setStyleSheet(QStringLiteral("QLabel#snackBar { background: %1; color: white; border-radius: 10px; padding: 12px 18px; }")
                           .arg(background));
    const int width = qMin(560, window->width() - 48);
    bar->setFixedWidth(width);
    bar->adjustSize();
    bar->move((window->width() - width) / 2, window->height() - bar->height() - 24);
    bar->show();
    bar->raise();
    QPointer<QLabel> guard(bar);
    QTimer::singleShot(durationMs, bar, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

} // namespace theme
