// The application's side of the shaper: the renderer step of the start-up and
// the notes' glyph images.
#include "app/hadithapplication.h"

#include "core/log.h"
#include "shaper/renderer/htmltext.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/marginalia.h"

bool HadithApplication::initZomelProcessor()
{
    zomelProcessor = Ref<ZomelProcessor>(new ZomelProcessor(dataFile(QStringLiteral("1.bin"))));
    if (zomelProcessor->failed) {
        writeLog(
            QStringLiteral("HadithApplication::initialize() failed to load one or all of ZomelProcessor components."));
        return false;
    }
    // Marginal notes show their words as glyph images from now on.
    noteGlyphs.store(true);
    return true;
}

QStringList HadithApplication::noteFragments(const QString& text, int size, NoteInk ink, int perWord)
{
    if (!noteGlyphs.load())
        return plainNoteFragments(text, size, ink, perWord);
    return renderTextHtml(text, size, ink == NoteInk::Blue ? QColor(Qt::blue) : QColor(Qt::black), perWord);
}

QStringList HadithApplication::renderTextHtml(const QString& text, int size, const QColor& colour, int perWord)
{
    return ::renderTextHtml(zomelProcessor.get(), text, size, colour, perWord);
}
