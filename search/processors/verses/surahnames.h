#pragma once
// The Arabic names of the 114 surahs after one entry for all surahs, so that a
// surah number is its own index. Fixed; built once on first use.
#include <QString>
#include <QStringList>

namespace zvn {

class SurahNamesTable {
public:
    static const SurahNamesTable& instance();

    int count() const { return names.size(); }
    // Empty for an index outside 0 .. 114.
    QString nameAt(int index) const { return index >= 0 && index < names.size() ? names.at(index) : QString(); }

    QStringList names;

private:
    SurahNamesTable();
};

} // namespace zvn
