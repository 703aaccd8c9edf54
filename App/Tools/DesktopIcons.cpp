// Writes the app's icon for the desktop's icon theme: the logo tile as SVG (scalable/apps/ID.svg) and the
// PNG sizes drawn from that SVG (NxN/apps/ID.png), under the folder it is given. Run by the build.
//
//     tavrix-desktop-icons OUTPUT-FOLDER ID

#include "MarkImages.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <cstdio>

namespace {

/// The tile stands a sixteenth in from each side, as the theme's other app icons do.
constexpr int kViewBox = 128;
constexpr int kInset = kViewBox / 16;
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

bool writeSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kViewBox, kViewBox));
    svg.setViewBox(QRect(0, 0, kViewBox, kViewBox));
    svg.setTitle(QStringLiteral("Tavrix"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    tavrix::app::paintLogo(painter, QRectF(kInset, kInset, kViewBox - 2 * kInset, kViewBox - 2 * kInset), false);
    return painter.end();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrix-desktop-icons OUTPUT-FOLDER ID\n");
        return 2;
    }
    // Nothing is shown: pictures only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    const QString svgPath = out + "/scalable/apps/" + id + ".svg";
    if (!QDir().mkpath(out + "/scalable/apps") || !writeSvg(svgPath)) {
        std::fprintf(stderr, "tavrix-desktop-icons: cannot write %s\n", qPrintable(svgPath));
        return 1;
    }
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "tavrix-desktop-icons: cannot read %s back\n", qPrintable(svgPath));
        return 1;
    }
    for (int size : kSizes) {
        const QString folder = out + QStringLiteral("/%1x%1/apps").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        if (!QDir().mkpath(folder) || !image.save(folder + "/" + id + ".png")) {
            std::fprintf(stderr, "tavrix-desktop-icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
