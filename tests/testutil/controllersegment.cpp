#include "tests/testutil/controllersegment.h"

#include "platform/sharedsegment.h"

#include <QUuid>

namespace testutil {

std::unique_ptr<QSharedMemory> makeControllerSegment(const QString& prefix, QString* key)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto segment = std::make_unique<QSharedMemory>(segmentKey(name));
        if (createSegment(*segment, 100)) {
            *key = name;
            return segment;
        }
    }
    return nullptr;
}

} // namespace testutil
