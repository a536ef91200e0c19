// Save against its floor: QSaveFile writing the same bytes, already made.
// "Save" is what File > Save COS does with the script's text: the one-pass
// conversion and the safe write. "Replace" is the conversion it replaced.
#include "commands/save_script.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A script of about `bytes` bytes: lines of 63 characters.
QString Script(qsizetype bytes)
{
    return QString(QStringLiteral("x").repeated(62) + QLatin1Char('\n')).repeated(bytes / 64);
}

QTemporaryDir& Directory()
{
    static QTemporaryDir directory;
    return directory;
}

void Floor(benchmark::State& state)
{
    const QByteArray bytes = tolvane::SavedBytes(Script(state.range(0)));
    const QString fileName = Directory().filePath(QStringLiteral("floor.cos"));
    for (auto _ : state) {
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            state.SkipWithError("QSaveFile failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void Save(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    const QString fileName = Directory().filePath(QStringLiteral("save.cos"));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = tolvane::SavedBytes(text);
        size = bytes.size();
        if (tolvane::WriteFileSafely(fileName, bytes)) {
            state.SkipWithError("save failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void Replace(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
        QString copy = text;
        copy.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        benchmark::DoNotOptimize('"' + copy.toUtf8() + "\"\r\n");
    }
}

void OnePass(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvane::SavedBytes(text));
    }
}

constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;

} // namespace

BENCHMARK(Floor)->Arg(100 * KiB)->Arg(MiB)->Arg(50 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(100 * KiB)->Arg(MiB)->Arg(50 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(OnePass)->Arg(100 * KiB)->Arg(MiB)->Arg(10 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Replace)->Arg(100 * KiB)->Arg(MiB)->Arg(10 * MiB)->Unit(benchmark::kMillisecond);
