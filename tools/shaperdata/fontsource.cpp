/*
 * Turns one font file into the generator's own types, using FreeType for outlines, names, raw
 * advances and rendered images, and HarfBuzz for shaped runs. A successful open has to come first,
 * because the glyph queries hand the library handles straight on. FreeType loads write into the
 * glyph slot of the one shared face, so each result is copied out before another load replaces it.
 * Outlines come out with y pointing down, while component offsets and shaped positions keep the
 * font's upward y.
 */
#include "tools/shaperdata/fontsource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <QFile>

#include <cmath>

namespace shaperdata {

// The face goes before the library that made it. The null tests cover an object that was never
// opened or whose open stopped halfway.
FontSource::~FontSource()
{
    if (hbFont)
        hb_font_destroy(hbFont);
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

// On failure the handles made so far stay in the members for the destructor to release. The error
// pointer is written without a test, so it must not be null.
bool FontSource::open(const QString& path, QString* error)
{
    if (FT_Init_FreeType(&library) != 0) {
        *error = QStringLiteral("FreeType does not start");
        return false;
    }
    const QByteArray local = QFile::encodeName(path);
    if (FT_New_Face(library, local.constData(), 0, &face) != 0) {
        *error = QStringLiteral("cannot read the font %1").arg(path);
        return false;
    }
    // HarfBuzz reads the file through its own blob rather than through the FreeType face. Both
    // take face index 0, so glyph numbers from shape can be passed to the FreeType methods.
    hb_blob_t* blob = hb_blob_create_from_file(local.constData());
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hbFont = hb_font_create(hbFace); // scale defaults to units per em
    // The font keeps a reference to the face and the face one to the blob, so dropping the local
    // references here leaves the data alive until hb_font_destroy.
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    return true;
}

int FontSource::unitsPerEm() const
{
    return face ? face->units_per_EM : 0;
}

unsigned FontSource::glyphForChar(uint codepoint) const
{
    // A character the font does not map gives 0, the missing glyph.
    return FT_Get_Char_Index(face, codepoint);
}

unsigned FontSource::glyphByName(const char* name) const
{
    return FT_Get_Name_Index(face, const_cast<FT_String*>(name));
}

QString FontSource::glyphName(unsigned glyph) const
{
    char buffer[128] = {0};
    FT_Get_Glyph_Name(face, glyph, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

double FontSource::advance(unsigned glyph) const
{
    // Without scaling the advance is in font units and no pixel size has to be set first. A glyph
    // that does not load counts as width 0.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return 0;
    return face->glyph->advance.x;
}

namespace {

// Gathers FreeType's outline callbacks into an Outline. The field last holds the pen position,
// which conicTo needs because FreeType passes only the control and end points. Each callback
// returns 0, since any other value would stop the decomposition.
struct Decomposer {
    Outline out;
    QPointF last;
    Contour* current = nullptr;

    static QPointF pt(const FT_Vector* v) { return QPointF(v->x, -double(v->y)); }

    void line(const QPointF& p)
    {
        // Successive lines share one polyline segment and a curve ends it: line, line, curve, line
        // gives a type 1 segment with two points, a type 3, then a new type 1.
        if (current->segments.isEmpty() || current->segments.last().type != 1)
            current->segments.append(Segment{1, {}});
        current->segments.last().points.append(p);
        last = p;
    }

    static int moveTo(const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Decomposer*>(user);
        d->out.contours.append(Contour());
        // Taken anew for each contour, because append may move the contours in memory.
        d->current = &d->out.contours.last();
        d->current->start = d->last = pt(to);
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user)
    {
        static_cast<Decomposer*>(user)->line(pt(to));
        return 0;
    }
    // A quadratic segment is exactly the cubic with controls 2/3 of the way to its control.
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Decomposer*>(user);
        // From (0,0) with control (30,60) to (60,0) the cubic controls become (20,40) and (40,40).
        // The old pen position must be read before last is overwritten.
        const QPointF q = pt(control), p = pt(to), p0 = d->last;
        const QPointF c1 = p0 + (q - p0) * (2.0 / 3.0);
        const QPointF c2 = p + (q - p) * (2.0 / 3.0);
        d->current->segments.append(Segment{3, {c1, c2, p}});
        d->last = p;
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Decomposer*>(user);
        d->current->segments.append(Segment{3, {pt(c1), pt(c2), pt(to)}});
        d->last = pt(to);
        return 0;
    }
};

} // namespace

Outline FontSource::outline(unsigned glyph) const
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return Outline();
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return Outline();
    FT_Outline_Funcs funcs = {};
    funcs.move_to = &Decomposer::moveTo;
    funcs.line_to = &Decomposer::lineTo;
    funcs.conic_to = &Decomposer::conicTo;
    funcs.cubic_to = &Decomposer::cubicTo;
    Decomposer d;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
    // A closing line that returns to the start is implied by the reader.
    for (Contour& c : d.out.contours) {
        // Start (0,0) with points (10,0), (10,10), (0,0) keeps only the first two points. A
        // polyline that held nothing but the closing point is removed, so no empty segment
        // remains.
        if (!c.segments.isEmpty() && c.segments.last().type == 1) {
            auto& pts = c.segments.last().points;
            if (!pts.isEmpty() && pts.last() == c.start)
                pts.removeLast();
            if (pts.isEmpty())
                c.segments.removeLast();
        }
    }
    return d.out;
}

QVector<Component> FontSource::components(unsigned glyph) const
{
    QVector<Component> result;
    // FT_LOAD_NO_RECURSE makes FreeType report a composite's parts instead of merging them into
    // one outline.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0)
        return result;
    if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
        return result;
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
        FT_Int index = 0, arg1 = 0, arg2 = 0;
        FT_UInt flags = 0;
        FT_Matrix m;
        FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &arg1, &arg2, &m);
        // Component can hold only an offset, so one scaled part, or one attached by matching
        // points, discards the whole list, including the parts already gathered.
        const bool scaled = flags & (FT_SUBGLYPH_FLAG_SCALE | FT_SUBGLYPH_FLAG_XY_SCALE | FT_SUBGLYPH_FLAG_2X2);
        if (!(flags & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES) || scaled)
            return QVector<Component>();
        result.append(Component{unsigned(index), QPointF(arg1, arg2)});
    }
    return result;
}

QVector<PlacedGlyph> FontSource::shape(const QString& text, bool ownClusters) const
{
    QVector<PlacedGlyph> result;
    hb_buffer_t* buffer = hb_buffer_create();
    if (ownClusters)
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    const QByteArray utf8 = text.toUtf8();
    hb_buffer_add_utf8(buffer, utf8.constData(), utf8.size(), 0, utf8.size());
    // Direction and script are guessed from the text itself, which is what sets Arabic right to
    // left.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    // Right-to-left runs come out in visual order, left glyph first.
    double x = 0, y = 0;
    for (unsigned i = 0; i < n; ++i) {
        PlacedGlyph g;
        g.glyph = info[i].codepoint;
        g.cluster = info[i].cluster;
        // Offsets move only this glyph, while advances move the pen for those after it. A mark
        // with advance 0 and x offset 120 at the start of a run lands at 120, and its letter still
        // starts at 0.
        g.position = QPointF(x + pos[i].x_offset, y + pos[i].y_offset);
        g.advance = pos[i].x_advance;
        x += pos[i].x_advance;
        y += pos[i].y_advance;
        result.append(g);
    }
    hb_buffer_destroy(buffer);
    return result;
}

QImage FontSource::render(unsigned glyph, int ppem, QSize size, QPointF origin) const
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(0);
    FT_Set_Pixel_Sizes(face, 0, ppem);
    // The fractional part of the origin goes into the outline before rasterising.
    const double fx = origin.x() - std::floor(origin.x());
    const double fy = origin.y() - std::floor(origin.y());
    // FreeType counts 64 units to the pixel with y up, hence the minus sign. Origin (10.25, 20.5)
    // gives a delta of (16, -32), and the whole pixels 10 and 20 are added when the bitmap is
    // placed.
    FT_Vector delta = {FT_Pos(fx * 64), FT_Pos(-fy * 64)};
    FT_Set_Transform(face, nullptr, &delta);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int left = int(std::floor(origin.x())) + face->glyph->bitmap_left;
        const int top = int(std::floor(origin.y())) - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + int(r);
            // Pixels outside the image are skipped, so a glyph that sticks out is cropped.
            if (y < 0 || y >= size.height())
                continue;
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = left + int(c);
                if (x < 0 || x >= size.width())
                    continue;
                uchar* px = image.scanLine(y) + x;
                // Rows are stepped by pitch, because a bitmap row can be longer than its visible
                // width.
                const int v = *px + bm.buffer[r * bm.pitch + c];
                *px = uchar(qMin(v, 255));
            }
        }
    }
    // The transform stays set on the face and would shift the outlines of later loads.
    FT_Set_Transform(face, nullptr, nullptr);
    return image;
}

} // namespace shaperdata
