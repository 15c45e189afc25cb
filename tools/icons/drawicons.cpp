// Draws the reading pane's small icons (search, left and right arrows) into the
// resources folder given as the argument. The PNGs are kept in the tree; run
// this again only to change their look.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const int kSize = 32;

QImage canvas()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A magnifier: a ring with a light lens and a handle to the lower right.
QImage search()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 70, 120);
    p.setPen(QPen(ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(200, 225, 250, 200));
    p.drawEllipse(QRectF(4, 4, 17, 17));
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19.5, 19.5), QPointF(27.5, 27.5));
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(7.5, 7.5, 10, 10), 100 * 16, 70 * 16);
    return image;
}

// A filled triangle pointing left (or mirrored to the right).
QImage arrow(bool right)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(9, 16);
    path.lineTo(22, 6);
    path.lineTo(22, 26);
    path.closeSubpath();
    if (right) {
        p.translate(kSize, 0);
        p.scale(-1, 1);
    }
    QLinearGradient fill(0, 6, 0, 26);
    fill.setColorAt(0, QColor(90, 110, 140));
    fill.setColorAt(1, QColor(45, 60, 85));
    p.setPen(QPen(QColor(30, 40, 60), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool ok = search().save(out.filePath(QStringLiteral("search.png")))
                    && arrow(false).save(out.filePath(QStringLiteral("leftarrow.png")))
                    && arrow(true).save(out.filePath(QStringLiteral("rightarrow.png")));
    return ok ? 0 : 1;
}
