#pragma once
// Glyph sets: vector outlines (lines and cubic curves, 1000 units to the em, y
// down) with an optional map from glyph codes to outline numbers.
#include "core/ref.h"
#include "shaper/glyphs/glyphfont.h"

#include <QHash>
#include <QMutex>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>

class IArchiveFolder;
class QDataStream;
class QPainterPath;
class QTextStream;

struct OutlineSegment {
    qint16 type = 0; // 1 polyline, 3 cubic curve, others kept and not drawn
    QVector<QPair<double, double>> points;
};

struct OutlineContour {
    double startX = 0;
    double startY = 0;
    qint32 reserved = 0;
    QList<OutlineSegment> segments;
};

struct GlyphOutline {
    int id = 0;
    QList<OutlineContour> contours;
};

class GlyphSet {
public:
    // Entries a glyph map may hold, far above any set's few thousand outlines.
    static const qint64 maxGlyphMapEntries = 65536;

    GlyphSet(int id, const QString& name, float scale = 1000.0f);
    // Reads the set from files; an empty mapPath, or a map that does not open,
    // gives the identity map.
    GlyphSet(int id, const QString& name, const QString& outlinePath, const QString& mapPath);

    // False, with the set left empty, when the data is damaged: a count larger
    // than the bytes left, or a record cut off by the end of the data.
    bool readOutlines(QDataStream& in);
    // False, with the map left empty and mapError() saying why, when a line
    // is no "N" or "N-M" of decimal codes with N <= M, or the map holds more
    // entries than maxGlyphMapEntries (each entry names one outline).
    bool readGlyphMap(QTextStream& in);
    QString mapError() const { return mapProblem; }
    void useIdentityMap();
    // Adds an outline under its own number, which is also its glyph code.
    void addOutline(const GlyphOutline& outline);

    void appendGlyph(QPainterPath& path, int glyph, float x, float y, float scaleX, float scaleY) const;

    // True once outlines were read without damage (the file form's outcome).
    bool isLoaded() const { return loaded; }
    int setId() const { return id; }
    QString setName() const { return name; }
    int outlineCount() const { return count; }
    const QHash<int, Ref<GlyphOutline>>& outlineTable() const { return outlines; }
    const QHash<int, int>& glyphMapping() const { return glyphMap; }
    float designScale() const { return scale; }
    // The set as a font, built on first use (invalid when it cannot be).
    GlyphFont printFont() const;
    // What the set's glyphs read as in a PDF; set before the font is built.
    void setGlyphTexts(const QVector<GlyphText>& texts);
    const QVector<GlyphText>& glyphTexts() const { return texts; }

    // The header values as read; nothing uses them.
    qint32 header1to11[11] = {0};
    quint8 header12to15[4] = {0};
    quint8 header16to20[5] = {0};
    qint32 header21 = 0;
    qint32 header22 = 0;

private:
    int id;
    QString name;
    int count = 0;
    QHash<int, Ref<GlyphOutline>> outlines;
    float scale;
    QHash<int, int> glyphMap;
    bool loaded = false;
    QString mapProblem;
    QVector<GlyphText> texts;
    mutable GlyphFont font;
    mutable bool fontBuilt = false;
};

class GlyphSetRegistry {
public:
    explicit GlyphSetRegistry(const Ref<IArchiveFolder>& folder);

    // Loads set id from the folder (or, without one, from baseDirectory) and adds
    // it; false when it is already there, its files are missing or damaged.
    bool registerGlyphSet(int id, const QString& name, bool withMap);
    // The same, read when the set is first asked for (glyphSet, contains,
    // setIds, from any thread): the start-up does not read outlines that no
    // window draws yet. False when the set is already there or pending; a set
    // whose files turn out missing or damaged is then simply not there.
    bool registerGlyphSetOnUse(int id, const QString& name, bool withMap);
    // Why the last registration failed on a damaged map; empty otherwise.
    QString lastError() const;

    Ref<GlyphSet> glyphSet(int id) const;
    bool contains(int id) const;
    QList<int> setIds() const;

    void setBaseDirectory(const QString& dir) { baseDirectory = dir; }
    // The glyph texts of each set (GlyphSet::setGlyphTexts), for the sets
    // loaded from now on.
    void setGlyphTexts(const QHash<int, QVector<GlyphText>>& texts);

    static QString outlineFileName(int id, const QString& name);
    static QString mapFileName(int id, const QString& name);

private:
    struct Pending {
        QString name;
        bool withMap = false;
    };
    Ref<GlyphSet> load(int id, const QString& name, bool withMap, QString* why) const;
    // Reads the pending set id (every pending set when id < 0); under lock.
    void resolve(int id) const;

    mutable QHash<int, Ref<GlyphSet>> sets;
    mutable QHash<int, Pending> pending;
    // Sets still pending; once none are, sets no longer changes and is read
    // without the lock.
    mutable std::atomic<int> pendingCount{0};
    mutable QMutex lock;
    QString baseDirectory;
    QHash<int, QVector<GlyphText>> texts;
    mutable QString problem;
    Ref<IArchiveFolder> folder;
};
