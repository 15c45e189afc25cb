// A long vocalised text (the Quranic test text, eight times over), converted to
// glyph words and shaped into command streams by the project's shaper, cold (no
// word cache: every word converted and shaped) and with the renderer's caches
// warm, beside HarfBuzz shaping the same lines with the same font: afresh for
// the cold figure, and for the warm one through a word cache of the same kind
// (each word shaped once, its glyphs and advances looked up afterwards).
#include "shaper/engine/shaperengine.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QVector>
#include <QGuiApplication>
#include <QTextStream>

#include <hb.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

QStringList text()
{
    static const QStringList lines = [] {
        QStringList once;
        QFile file(QStringLiteral(ZVN_SHAPING_TEXT));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            in.setCodec("UTF-8");
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                    once << line;
            }
        }
        QStringList all;
        for (int i = 0; i < 8; ++i)
            all += once;
        return all;
    }();
    return lines;
}

ZomelProcessor& renderer()
{
    static ZomelProcessor r(QStringLiteral(ZVN_STAGE_DATA_PATH "/1.bin"));
    return r;
}

// The machine is shared: each side is timed by the CPU time of its own thread.
struct CpuTimer {
    qint64 startNs = 0;
    static qint64 now()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    void start() { startNs = now(); }
    qint64 nsecsElapsed() const { return now() - startNs; }
};

double zvnColdSeconds = 0, zvnWarmSeconds = 0, hbSeconds = 0, hbCachedSeconds = 0;
int characters = 0;

void setRate(benchmark::State& state, double seconds)
{
    characters = 0;
    for (const QString& l : text())
        characters += l.size();
    state.counters["chars_per_s"] = seconds > 0 ? characters / seconds : 0;
}

// Every Arabic run of every line converted and shaped, as the markup does it,
// with no cache in between.
void BM_ZvnCold(benchmark::State& state)
{
    ZomelProcessor& r = renderer();
    if (r.failed) {
        state.SkipWithError("no shaper package");
        return;
    }
    const Ref<RXZomelShaper::WordConverter> converter = r.wordConverter();
    const QStringList lines = text();
    CpuTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        for (const QString& line : lines) {
            int p = 0;
            while (p < line.size()) {
                if (!isMarkupArabic(line[p])) {
                    ++p;
                    continue;
                }
                int e = p;
                while (e < line.size() && isMarkupArabic(line[e]))
                    ++e;
                const QString word = converter->glyphNames(line.mid(p, e - p), true, false);
                int width = 0;
                benchmark::DoNotOptimize(
                    r.engine->shape(&r.environment, word, 240, &width, RXZomelShaper::CmykColor()));
                p = e;
            }
        }
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    // The best of the repetitions: the least disturbed by the machine's other work.
    zvnColdSeconds = zvnColdSeconds > 0 ? qMin(zvnColdSeconds, seconds) : seconds;
    setRate(state, seconds);
}

// The renderer's own path with its word caches filled: glyph words, then the
// measured (and cached) command streams.
void BM_ZvnWarm(benchmark::State& state)
{
    ZomelProcessor& r = renderer();
    if (r.failed) {
        state.SkipWithError("no shaper package");
        return;
    }
    const QStringList lines = text();
    for (const QString& line : lines)
        r.drawWords(nullptr, r.toGlyphWords(line), 16, 0, 0, RXZomelShaper::CmykColor());
    CpuTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        for (const QString& line : lines)
            benchmark::DoNotOptimize(r.drawWords(nullptr, r.toGlyphWords(line), 16, 0, 0, RXZomelShaper::CmykColor()));
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    // The best of the repetitions: the least disturbed by the machine's other work.
    zvnWarmSeconds = zvnWarmSeconds > 0 ? qMin(zvnWarmSeconds, seconds) : seconds;
    setRate(state, seconds);
}

// The font and a buffer for HarfBuzz's side.
struct HarfBuzzFont {
    HarfBuzzFont()
    {
        blob = hb_blob_create_from_file(ZVN_AMIRI_FONT_PATH);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
        buffer = hb_buffer_create();
    }
    ~HarfBuzzFont()
    {
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    void shape(const ushort* text, int length)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, 0, length);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
    }
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
    hb_buffer_t* buffer;
};

void BM_HarfBuzz(benchmark::State& state)
{
    HarfBuzzFont hb;
    const QStringList lines = text();
    CpuTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        for (const QString& line : lines) {
            hb.shape(line.utf16(), line.size());
            unsigned n = 0;
            benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(hb.buffer, &n));
        }
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    // The best of the repetitions: the least disturbed by the machine's other work.
    hbSeconds = hbSeconds > 0 ? qMin(hbSeconds, seconds) : seconds;
    setRate(state, seconds);
}

// A shaped word as a caller of HarfBuzz would keep it: glyphs and advances.
struct ShapedWord {
    QVector<quint32> glyphs;
    QVector<qint32> advances;
    int width = 0;
};

// HarfBuzz with a word cache filled first, as the renderer's warm figure has
// its own: each line split into its words, each looked up and measured.
void BM_HarfBuzzCached(benchmark::State& state)
{
    HarfBuzzFont hb;
    QHash<QString, ShapedWord> cache;
    const QStringList lines = text();
    auto measureLine = [&](const QString& line) {
        int width = 0;
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            auto it = cache.constFind(word);
            if (it == cache.constEnd()) {
                hb.shape(word.utf16(), word.size());
                unsigned n = 0;
                const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(hb.buffer, &n);
                const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(hb.buffer, &n);
                ShapedWord w;
                for (unsigned i = 0; i < n; ++i) {
                    w.glyphs.append(info[i].codepoint);
                    w.advances.append(pos[i].x_advance);
                    w.width += pos[i].x_advance;
                }
                it = cache.insert(word, w);
            }
            width += it->width;
        }
        return width;
    };
    for (const QString& line : lines)
        measureLine(line);
    CpuTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        for (const QString& line : lines)
            benchmark::DoNotOptimize(measureLine(line));
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    // The best of the repetitions: the least disturbed by the machine's other work.
    hbCachedSeconds = hbCachedSeconds > 0 ? qMin(hbCachedSeconds, seconds) : seconds;
    setRate(state, seconds);
}

} // namespace

BENCHMARK(BM_ZvnCold)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ZvnWarm)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_HarfBuzz)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_HarfBuzzCached)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The diagnostics of the conversion are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (hbSeconds > 0 && zvnColdSeconds > 0)
        std::printf("shaping %d characters, cold (thread CPU time, best of 5): ZVN %.2f ms, HarfBuzz shaping afresh "
                    "%.2f ms; ZVN speed vs HarfBuzz %.2fx\n",
                    characters, zvnColdSeconds * 1e3, hbSeconds * 1e3, hbSeconds / zvnColdSeconds);
    if (hbCachedSeconds > 0 && zvnWarmSeconds > 0)
        std::printf("shaping %d characters, warm (thread CPU time, best of 5): ZVN with its word caches %.2f ms, "
                    "HarfBuzz with a word cache %.2f ms; ZVN speed vs HarfBuzz %.2fx\n",
                    characters, zvnWarmSeconds * 1e3, hbCachedSeconds * 1e3, hbCachedSeconds / zvnWarmSeconds);
    return 0;
}
