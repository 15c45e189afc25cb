/*
 * Gives the base class its default answer of no marks and builds link labels from ids cut at their
 * first lam.
 */
#include "search/processors/entityprocessor.h"

#include "core/digits.h"

EntityProcessor::~EntityProcessor() = default;

bool EntityProcessor::getEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>&)
{
    return false;
}

QString connectionLabel(const QString& connectionId, qint32 isAttached, qint32 attachmentNumber)
{
    const QChar lam(0x0644);
    QString label = connectionId;
    const int cut = label.indexOf(lam);
    // Before the digits are localised, "12ل3" gives "12ل4" when attached with number 4, "12" when
    // not.
    if (cut >= 0)
        label.truncate(cut);
    if (isAttached != 0) {
        label += lam;
        if (attachmentNumber > 0)
            label += QString::number(attachmentNumber);
    }
    localizeDigits(label);
    return label;
}
