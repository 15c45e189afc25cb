/*
 * Writes go to a randomly named sibling of the target, which keeps its old content until commit()
 * has seen every step succeed and renames the new file over it.
 */
#include "core/replacefile.h"

#include <QFile>

#include <cstdio>

ReplaceFile::ReplaceFile(const QString& target) : QTemporaryFile(target + QStringLiteral(".XXXXXX")), m_target(target)
{
    setAutoRemove(true);
}

ReplaceFile::~ReplaceFile() = default;

bool ReplaceFile::open()
{
    m_cancelled = false;
    return QTemporaryFile::open();
}

bool ReplaceFile::commit()
{
    if (!isOpen())
        return false;
    // Taken before close(), which can clear an earlier write error.
    const bool written = !m_cancelled && error() == QFileDevice::NoError && flush();
    const QString temp = fileName();
    close();
    if (!written || error() != QFileDevice::NoError)
        return false;
    // Over the old file in one step (QFile::rename does not replace).
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        return false;
    setAutoRemove(false);
    return true;
}
