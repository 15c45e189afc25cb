#pragma once
// Arabic titles of the index kinds that the processors of this folder put into
// their captions. The search UI keeps the full table; the back-end must not
// depend on it.
#include <QString>

// The empty string for a key without a title here.
QString indexKindTitle(const QString& key);
