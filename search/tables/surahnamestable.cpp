/*
 * Keeps the surah names in one constant table that is built on first request and then only read.
 * The constructor writes the names into a fixed array by surah number and copies them into a list;
 * the lookups work on that list. Because the number is the index, callers pass a surah number
 * straight to nameAt, with no conversion in either direction.
 */
#include "search/tables/surahnamestable.h"

SurahNamesTable::SurahNamesTable()
{
    // The entry for all surahs takes slot 0, which keeps the numbers after it unshifted: 2 gives
    // البقرة without subtracting one.
    entries[0] = QStringLiteral("كل السور");
    entries[1] = QStringLiteral("الفاتحة");
    entries[2] = QStringLiteral("البقرة");
    entries[3] = QStringLiteral("آل عمران");
    entries[4] = QStringLiteral("النساء");
    entries[5] = QStringLiteral("المائدة");
    entries[6] = QStringLiteral("الأنعام");
    entries[7] = QStringLiteral("الأعراف");
    entries[8] = QStringLiteral("الأنفال");
    entries[9] = QStringLiteral("التوبة");
    entries[10] = QStringLiteral("يونس");
    entries[11] = QStringLiteral("هود");
    entries[12] = QStringLiteral("يوسف");
    entries[13] = QStringLiteral("الرعد");
    entries[14] = QStringLiteral("إبراهيم");
    entries[15] = QStringLiteral("الحجر");
    entries[16] = QStringLiteral("النحل");
    entries[17] = QStringLiteral("الإسراء");
    entries[18] = QStringLiteral("الكهف");
    entries[19] = QStringLiteral("مريم");
    entries[20] = QStringLiteral("طه");
    entries[21] = QStringLiteral("الأنبياء");
    entries[22] = QStringLiteral("الحج");
    entries[23] = QStringLiteral("المؤمنون");
    entries[24] = QStringLiteral("النور");
    entries[25] = QStringLiteral("الفرقان");
    entries[26] = QStringLiteral("الشعراء");
    entries[27] = QStringLiteral("النمل");
    entries[28] = QStringLiteral("القصص");
    entries[29] = QStringLiteral("العنكبوت");
    entries[30] = QStringLiteral("الروم");
    entries[31] = QStringLiteral("لقمان");
    entries[32] = QStringLiteral("السجدة");
    entries[33] = QStringLiteral("الأحزاب");
    entries[34] = QStringLiteral("سبأ");
    entries[35] = QStringLiteral("فاطر");
    entries[36] = QStringLiteral("يس");
    entries[37] = QStringLiteral("الصافات");
    // A one-letter name, like slot 50, is complete as it stands, so a short name is no sign of a
    // damaged entry.
    entries[38] = QStringLiteral("ص");
    entries[39] = QStringLiteral("الزمر");
    entries[40] = QStringLiteral("غافر");
    entries[41] = QStringLiteral("فصلت");
    entries[42] = QStringLiteral("الشورى");
    entries[43] = QStringLiteral("الزخرف");
    entries[44] = QStringLiteral("الدخان");
    entries[45] = QStringLiteral("الجاثية");
    entries[46] = QStringLiteral("الأحقاف");
    entries[47] = QStringLiteral("محمد");
    entries[48] = QStringLiteral("الفتح");
    entries[49] = QStringLiteral("الحجرات");
    entries[50] = QStringLiteral("ق");
    entries[51] = QStringLiteral("الذاريات");
    entries[52] = QStringLiteral("الطور");
    entries[53] = QStringLiteral("النجم");
    entries[54] = QStringLiteral("القمر");
    entries[55] = QStringLiteral("الرحمن");
    entries[56] = QStringLiteral("الواقعة");
    entries[57] = QStringLiteral("الحديد");
    entries[58] = QStringLiteral("المجادلة");
    entries[59] = QStringLiteral("الحشر");
    entries[60] = QStringLiteral("الممتحنة");
    entries[61] = QStringLiteral("الصف");
    entries[62] = QStringLiteral("الجمعة");
    entries[63] = QStringLiteral("المنافقون");
    entries[64] = QStringLiteral("التغابن");
    entries[65] = QStringLiteral("الطلاق");
    entries[66] = QStringLiteral("التحريم");
    entries[67] = QStringLiteral("الملك");
    entries[68] = QStringLiteral("القلم");
    entries[69] = QStringLiteral("الحاقة");
    entries[70] = QStringLiteral("المعارج");
    entries[71] = QStringLiteral("نوح");
    entries[72] = QStringLiteral("الجن");
    entries[73] = QStringLiteral("المزمل");
    entries[74] = QStringLiteral("المدثر");
    entries[75] = QStringLiteral("القيامة");
    entries[76] = QStringLiteral("الإنسان");
    entries[77] = QStringLiteral("المرسلات");
    entries[78] = QStringLiteral("النبأ");
    entries[79] = QStringLiteral("النازعات");
    entries[80] = QStringLiteral("عبس");
    entries[81] = QStringLiteral("التكوير");
    entries[82] = QStringLiteral("الانفطار");
    entries[83] = QStringLiteral("المطففين");
    entries[84] = QStringLiteral("الانشقاق");
    entries[85] = QStringLiteral("البروج");
    entries[86] = QStringLiteral("الطارق");
    entries[87] = QStringLiteral("الأعلى");
    entries[88] = QStringLiteral("الغاشية");
    entries[89] = QStringLiteral("الفجر");
    entries[90] = QStringLiteral("البلد");
    entries[91] = QStringLiteral("الشمس");
    entries[92] = QStringLiteral("الليل");
    entries[93] = QStringLiteral("الضحى");
    entries[94] = QStringLiteral("الشرح");
    entries[95] = QStringLiteral("التين");
    entries[96] = QStringLiteral("العلق");
    entries[97] = QStringLiteral("القدر");
    entries[98] = QStringLiteral("البينة");
    entries[99] = QStringLiteral("الزلزلة");
    entries[100] = QStringLiteral("العاديات");
    entries[101] = QStringLiteral("القارعة");
    entries[102] = QStringLiteral("التكاثر");
    entries[103] = QStringLiteral("العصر");
    entries[104] = QStringLiteral("الهمزة");
    entries[105] = QStringLiteral("الفيل");
    entries[106] = QStringLiteral("قريش");
    entries[107] = QStringLiteral("الماعون");
    entries[108] = QStringLiteral("الكوثر");
    entries[109] = QStringLiteral("الكافرون");
    entries[110] = QStringLiteral("النصر");
    entries[111] = QStringLiteral("المسد");
    entries[112] = QStringLiteral("الإخلاص");
    entries[113] = QStringLiteral("الفلق");
    // Surah 114 fills the last slot, since EntryCount is 115. Another assignment after it would
    // write past the array unless EntryCount grew too.
    entries[114] = QStringLiteral("الناس");
    // Makes room for all 115 names up front, so the appends below do not regrow the list.
    names.reserve(EntryCount);
    // Copying in array order makes the list index equal the slot number. A slot left unassigned
    // would still be appended, as an empty name, so the surahs after it would keep their numbers.
    for (const QString& name : entries)
        names.append(name);
}

// Runs for the static table when the process exits; a reference obtained from instance must not be
// used after that.
SurahNamesTable::~SurahNamesTable() = default;

const SurahNamesTable& SurahNamesTable::instance()
{
    // Function-local static: a first call from two threads still builds it once.
    static const SurahNamesTable table;
    return table;
}

int SurahNamesTable::count() const
{
    // Gives 115, the surahs plus the entry for all of them, so a loop over the surahs alone starts
    // at 1 and stops before count.
    return names.size();
}

QString SurahNamesTable::nameAt(int index) const
{
    // Tested first because QStringList::at requires a valid index. 114 is the last to pass; -1 and
    // 115 give an empty string. No entry is empty, so an empty answer means the index was out of
    // range.
    if (index < 0 || index >= names.size())
        return QString();
    return names.at(index);
}
