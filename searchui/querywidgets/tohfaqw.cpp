#include "searchui/querywidgets/tohfaqw.h"

#include "ui_tohfaqw.h"

#include "core/digits.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/validators.h"
#include "storage/cache/connectionscache.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRegExp>

QValidator::State ConnectionIDValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Intermediate;
    static const QRegExp form(QString::fromUtf16(u"[\u0660-\u0669]+[ ]?[\u063A\u0644\u0623\u0628\u0645\u062C\u062F/]?[ "
                                                 u"]?[\u063A\u0644\u0623\u0628\u0645\u062C\u062F/]?[\u0660-\u0669]*"));
    return form.exactMatch(input) ? Acceptable : Invalid;
}

namespace {

QString indexTitle()
{
    return QStringLiteral("فهرس كتب التخريج");
}

void inform(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, indexTitle(), text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

TohfaQW::TohfaQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::TohfaQWClass)
{
    ui->setupUi(this);
    ui->leSupplement->setValidator(new NumbersCorrector(this, new QIntValidator(0, 999999, ui->leSupplement)));
    ui->leConnID->setValidator(new NumbersCorrector(this, new ConnectionIDValidator(ui->leConnID)));
    ui->leHadithNumber->setValidator(new NumbersCorrector(this, new QIntValidator(0, 999999, ui->leHadithNumber)));

    ui->cbConnection->addItem(QStringLiteral("الكل"));
    if (ConnectionsCache* books = host ? host->takhrijBooks() : nullptr) {
        bookIds = books->getIndexIDs();
        for (int id : bookIds) {
            Ref<ConnectionIndex> book = books->getConnectionIndex(id);
            ui->cbConnection->addItem(book.isNull() ? QString() : book->indexName, id);
        }
    }
}

TohfaQW::~TohfaQW()
{
    delete ui;
}

void TohfaQW::on_rbTohfaNo_toggled(bool)
{
    const bool byConnection = ui->rbTohfaNo->isChecked();
    ui->gbByConnID->setEnabled(byConnection);
    ui->gbByHadithNo->setEnabled(!byConnection);
}

void TohfaQW::on_ckhSupplement_stateChanged(int state)
{
    ui->leSupplement->setEnabled(state == Qt::Checked);
}

bool TohfaQW::resolveParams()
{
    if (ui->rbTohfaNo->isChecked()) {
        const QString connId = ui->leConnID->text().trimmed();
        const QString supp = ui->leSupplement->text().trimmed();
        if (!ui->ckhSupplement->isChecked() && connId.isEmpty()) {
            inform(this, QStringLiteral("لم يتم تحديد رقم الربط المراد البحث به فى الفهرس."));
            return false;
        }
        if (ui->ckhSupplement->isChecked())
            supplement = supp;
        number = connId;
        return true;
    }
    const QString text = ui->leHadithNumber->text().trimmed();
    bool ok = false;
    // Arabic-Indic and ASCII digits both read.
    const int n = parseNumber(text, &ok, 10);
    if (!ok || n < 1) {
        inform(this, QStringLiteral("لم يتم تحديد رقم الحديث المراد البحث به فى الفهرس"));
        return false;
    }
    number = text;
    return true;
}

bool TohfaQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("connections");
    const bool byHadith = ui->rbHadithNo->isChecked();
    bool withSupplement = false;
    if (byHadith) {
        map[QStringLiteral("hadithNo")] = number;
    } else {
        QString ascii = number;
        QLocale from(QLocale::Arabic, QLocale::Egypt);
        from.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale to(QLocale::English, QLocale::AnyCountry);
        to.setNumberOptions(QLocale::OmitGroupSeparator);
        convertDigits(ascii, from, to);
        map[QStringLiteral("connID")] = ascii;
        if (ui->ckhSupplement->isChecked()) {
            map[QStringLiteral("supplement")] = supplement;
            withSupplement = true;
        }
    }
    const int current = ui->cbConnection->currentIndex();
    const int bookId = ui->cbConnection->currentData().toInt();
    map[QStringLiteral("connIndex")] = current == 0 ? QStringLiteral("all") : QString::number(bookId);
    map[QStringLiteral("queryTitle")] =
        QStringLiteral("فهرس كتب التخريج عن %2 (%1) %3 في (%4)")
            .arg(number, byHadith ? QStringLiteral("حديث رقم") : QStringLiteral("رقم الربط"),
                 withSupplement ? QStringLiteral("بملحق %1").arg(supplement) : QString(),
                 bookId == 0 ? QStringLiteral("كل كتب التخريج") : ui->cbConnection->currentText());
    return true;
}
