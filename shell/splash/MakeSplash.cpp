// Draws the splash picture TarloSplash.jpg (369 x 242) at build time.
//
//   tarlo_make_splash <output.jpg> <version>

#include <cstdio>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarlo_make_splash output.jpg version\n");
        return 2;
    }
    const QString version = QString::fromLocal8Bit(argv[2]);

    QImage image(369, 242, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0.0, QColor(0x17, 0x3f, 0x6e));
    sky.setColorAt(1.0, QColor(0x1f, 0x7a, 0x8c));
    p.fillRect(image.rect(), sky);

    // A pupil's progress climbing through the levels, over a faint grid of them.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int y = 150; y < 236; y += 14) p.drawLine(20, y, 349, y);
    QPainterPath track;
    const QPointF points[] = {{20, 228},  {70, 220},  {120, 204}, {170, 196},
                              {220, 178}, {270, 170}, {320, 152}, {349, 146}};
    track.moveTo(points[0]);
    for (const QPointF &pt : points) track.lineTo(pt);
    p.setPen(QPen(QColor(0xf6, 0xc3, 0x44), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(track);
    p.setBrush(QColor(0xf6, 0xc3, 0x44));
    p.setPen(Qt::NoPen);
    for (const QPointF &pt : points) p.drawEllipse(pt, 3.5, 3.5);

    p.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"), 44, QFont::Bold);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(title);
    p.drawText(QRect(0, 22, image.width(), 64), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("TARLO"));

    QFont line(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(line);
    p.setPen(QColor(230, 240, 248));
    p.drawText(QRect(16, 88, image.width() - 32, 40), Qt::AlignHCenter | Qt::TextWordWrap,
               QStringLiteral("Recording and analysing the attainment of pupils\nwith special educational needs"));

    QFont small(QStringLiteral("DejaVu Sans"), 8);
    p.setFont(small);
    p.setPen(QColor(210, 225, 235));
    p.drawText(QRect(0, 128, image.width() - 12, 16), Qt::AlignRight, QStringLiteral("Version ") + version);
    p.end();

    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(92);
    if (!writer.write(image)) {
        std::fprintf(stderr, "tarlo_make_splash: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
