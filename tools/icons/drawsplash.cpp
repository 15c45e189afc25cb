// Draws the splash and about picture (492 x 370) into the file given as the
// argument: the product's name and the encyclopedia's Arabic title, the
// version this build carries, a quiet geometric ornament and, where the splash
// screen puts its two link areas, their link texts. The PNG is kept in
// resources/images; run this again when the version or the look changes:
//   QT_QPA_PLATFORM=offscreen build/tools/icons/zvn-drawsplash resources/images/splash-production.png
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const int kWidth = 492;
const int kHeight = 370;
// The link areas of the splash screen, corners inside (see splashscreen.cpp).
const QRect kNetworkArea(QPoint(84, 284), QPoint(210, 294));
const QRect kSiteArea(QPoint(240, 284), QPoint(415, 294));

const QColor kGold(201, 168, 90);
const QColor kCream(246, 238, 214);
const QColor kLink(160, 205, 250);

// An eight-pointed star: two squares turned by 45 degrees.
QPainterPath star(QPointF centre, qreal radius)
{
    QPainterPath path;
    for (int square = 0; square < 2; ++square) {
        QPolygonF corners;
        for (int k = 0; k < 4; ++k) {
            const qreal a = qDegreesToRadians(45.0 * square + 90.0 * k);
            corners << centre + QPointF(radius * qCos(a), radius * qSin(a));
        }
        corners << corners.first();
        path.addPolygon(corners);
    }
    return path;
}

void drawBackground(QPainter& p)
{
    QLinearGradient fill(0, 0, 0, kHeight);
    fill.setColorAt(0, QColor(18, 66, 50));
    fill.setColorAt(1, QColor(9, 40, 31));
    p.fillRect(0, 0, kWidth, kHeight, fill);

    // A faint lattice of small stars over the whole picture.
    p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 28), 0.8));
    p.setBrush(Qt::NoBrush);
    for (int y = 0; y <= kHeight + 40; y += 40)
        for (int x = (y / 40) % 2 ? 20 : 0; x <= kWidth + 40; x += 40)
            p.drawPath(star(QPointF(x, y), 9));

    // A double frame with a star at each corner.
    p.setPen(QPen(kGold, 1.4));
    p.drawRect(QRectF(9.5, 9.5, kWidth - 19, kHeight - 19));
    p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 150), 0.7));
    p.drawRect(QRectF(14.5, 14.5, kWidth - 29, kHeight - 29));
    p.setPen(QPen(kGold, 1));
    p.setBrush(QColor(18, 66, 50));
    for (QPointF c :
         {QPointF(12, 12), QPointF(kWidth - 12, 12), QPointF(12, kHeight - 12), QPointF(kWidth - 12, kHeight - 12)})
        p.drawPath(star(c, 8));

    // A rosette behind the title.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 55), 1));
    for (qreal r : {96.0, 80.0})
        p.drawPath(star(QPointF(kWidth / 2.0, 128), r));
    p.drawEllipse(QPointF(kWidth / 2.0, 128), 60, 60);
}

// A thin rule with small stars, between the titles and the links.
void drawRule(QPainter& p, qreal y)
{
    p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 170), 0.8));
    p.drawLine(QPointF(70, y), QPointF(226, y));
    p.drawLine(QPointF(266, y), QPointF(kWidth - 70, y));
    p.setBrush(kGold);
    p.drawPath(star(QPointF(kWidth / 2.0, y), 6));
    p.setBrush(Qt::NoBrush);
    for (qreal x : {70.0, qreal(kWidth - 70)})
        p.drawPath(star(QPointF(x, y), 3));
}

void drawText(QPainter& p, const QRectF& box, const QFont& font, const QColor& colour, const QString& text)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

QString arabicVersion()
{
    // The build's version, each of its numbers in Arabic-Indic digits; the
    // Arabic decimal separator between them, as a full stop would read as zero.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QStringList parts;
    for (const QString& n : QString::fromLatin1(ZVN_VERSION).split(QLatin1Char('.')))
        parts << arabic.toString(n.toInt());
    return QStringLiteral("الإصدار ") + parts.join(QChar(0x066B));
}

QImage splash(const QString& arabicFamily)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(p);

    QFont name(arabicFamily);
    name.setPixelSize(50);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    drawText(p, QRectF(0, 62, kWidth, 70), name, kCream, QStringLiteral("Sandrel"));

    QFont title(arabicFamily);
    title.setPixelSize(30);
    title.setBold(true);
    drawText(p, QRectF(0, 140, kWidth, 52), title, kGold, QStringLiteral("موسوعة الحديث الشريف"));

    QFont version(arabicFamily);
    version.setPixelSize(16);
    drawText(p, QRectF(0, 198, kWidth, 30), version, kCream, arabicVersion());

    drawRule(p, 250);

    // The link texts fill their areas' height; the areas stay where the
    // splash screen listens for clicks.
    QFont link(QStringLiteral("DejaVu Sans"));
    link.setPixelSize(11);
    link.setUnderline(true);
    drawText(p, QRectF(kNetworkArea).adjusted(0, -2, 0, 2), link, kLink, QStringLiteral("www.temvo.net"));
    drawText(p, QRectF(kSiteArea).adjusted(0, -2, 0, 2), link, kLink, QStringLiteral("www.sandrel.net"));

    QFont small(arabicFamily);
    small.setPixelSize(13);
    const QColor caption(kCream.red(), kCream.green(), kCream.blue(), 190);
    drawText(p, QRectF(kNetworkArea.left(), 300, kNetworkArea.width(), 22), small, caption,
             QStringLiteral("شبكة المواقع"));
    drawText(p, QRectF(kSiteArea.left(), 300, kSiteArea.width(), 22), small, caption, QStringLiteral("موقع Sandrel"));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Bold.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return 1;
    return splash(families.first()).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
