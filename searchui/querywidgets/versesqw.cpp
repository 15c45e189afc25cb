#include "searchui/querywidgets/versesqw.h"

#include "ui_versesqw.h"

#include "core/digits.h"
#include "query/ngram/normalise.h"
#include "search/tables/surahnamestable.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QMessageBox>
#include <QPushButton>

VersesQW::VersesQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::VersesQWClass)
{
    ui->setupUi(this);
    const SurahNamesTable& surahs = SurahNamesTable::instance();
    QStringList names;
    for (int i = 0; i < surahs.count(); ++i)
        names << surahs.nameAt(i);
    ui->cmbChapterNames->insertItems(ui->cmbChapterNames->count(), names);
    if (surahs.count() > 0)
        ui->cmbChapterNames->setCurrentIndex(0);

    ui->leVerseNumber->setValidator(new NumbersCorrector(this, new QIntValidator(this)));
    ui->lePartOfVerse->setValidator(new TextValidator(ui->lePartOfVerse));
}

VersesQW::~VersesQW()
{
    delete ui;
}

bool VersesQW::resolveParams()
{
    const int current = ui->cmbChapterNames->currentIndex();
    const QString surah = QString::number(current < 0 ? 0 : current);

    const QString number = ui->leVerseNumber->text().trimmed();
    bool ok = false;
    // Arabic-Indic and ASCII digits both read.
    const int n = parseNumber(number, &ok, 10);
    if (ok && (n < 1 || n > 286)) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("فهرس الآيات"),
                        QStringLiteral("رقم الآية لا يمكن أن يخرج عن المدى : (1 إلى 286)"), QMessageBox::NoButton,
                        this);
        box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }
    verseNumber = number;

    const QString wording = normalizeSearchText(ui->lePartOfVerse->text().trimmed());
    ui->lePartOfVerse->setText(wording);
    // Harakat standing alone between spaces must not leave blanks behind.
    versePart = zvn::removeDiacritics(wording).simplified();

    surahNumber = surah;
    return true;
}

bool VersesQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("verses");
    map[QStringLiteral("souraNum")] = surahNumber;
    if (!verseNumber.isEmpty())
        map[QStringLiteral("ayaNumber")] = verseNumber;
    if (!versePart.isEmpty())
        map[QStringLiteral("ayaPart")] = versePart;
    return true;
}
