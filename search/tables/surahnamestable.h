#pragma once
// The Arabic names of the surahs, after one entry that stands for all of them,
// so that a surah number (1 .. 114) is also its index and 0 means every surah.
#include <QString>
#include <QStringList>

class SurahNamesTable {
public:
    static constexpr int EntryCount = 115;

    static const SurahNamesTable& instance();

    int count() const;
    // Empty for an index outside 0 .. count() - 1.
    QString nameAt(int index) const;

    ~SurahNamesTable();

private:
    SurahNamesTable();
    SurahNamesTable(const SurahNamesTable&) = delete;
    SurahNamesTable& operator=(const SurahNamesTable&) = delete;

    QString entries[EntryCount];
    QStringList names;
};
