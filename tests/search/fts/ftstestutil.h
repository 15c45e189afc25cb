#pragma once
// Small helpers of the full-text tests: byte images of the index files and
// an index built from the text fixture.
#include "search/fts/crtsearch.h"
#include "search/fts/ftsindexwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

inline void putInt(QByteArray* out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, reinterpret_cast<uchar*>(b));
    out->append(b, 4);
}

inline QByteArray ints(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values)
        putInt(&out, v);
    return out;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FixtureRecord {
    QString collection;
    qint32 id;
    QString text;
};

// The text fixture of this folder: collection, record id and text per line.
inline QList<FixtureRecord> loadFixture()
{
    QList<FixtureRecord> out;
    QFile f(qEnvironmentVariable("ZVN_SOURCE_DIR") + "/tests/search/fts/fixture.txt");
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList parts = line.split('\t');
        if (parts.size() >= 2)
            out.append({parts[0], parts[1].toInt(), parts.value(2)});
    }
    return out;
}
