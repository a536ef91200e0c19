// File > Save COS against its floor, QSaveFile writing the same bytes already
// made. "Save" is the work behind the menu once it has the box's text: the
// conversion and the safe write. "SaveFromBox" is the whole command, the
// reading of the box included, with the peak memory it adds as a multiple of
// the file's size. "Replace" is the conversion the one-pass one replaced.
//
// Run: build/bench/bench/save_benchmark (bench preset); it uses the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "commands/save_script.h"
#include "ui/controls.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

// A script of about `bytes` bytes: lines of 63 characters.
QString Script(qsizetype bytes)
{
    return QString(QStringLiteral("x").repeated(62) + QLatin1Char('\n')).repeated(bytes / 64);
}

QByteArray Bytes(const QString& text)
{
    QByteArray bytes;
    if (!tolvane::WriteSavedBytes(text, [&bytes](QByteArrayView piece) {
            bytes += piece;
            return true;
        })) {
        qFatal("no bytes");
    }
    return bytes;
}

QTemporaryDir& Directory()
{
    static QTemporaryDir directory;
    return directory;
}

// A line of /proc/self/status, in KiB.
long long Status(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ':', 0) == 0) {
            return std::stoll(line.substr(key.size() + 1));
        }
    }
    return 0;
}

// From here on, VmHWM counts from the resident memory of now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Floor(benchmark::State& state)
{
    const QByteArray bytes = Bytes(Script(state.range(0)));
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
    for (auto _ : state) {
        if (tolvane::SaveScript(fileName, text)) {
            state.SkipWithError("save failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(fileName).size());
}

void SaveFromBox(benchmark::State& state)
{
    QPlainTextEdit box;
    box.setPlainText(Script(state.range(0)));
    const QString fileName = Directory().filePath(QStringLiteral("box.cos"));
    double peakOverFile = 0;
    for (auto _ : state) {
        const long long before = Status("VmRSS");
        ResetPeak();
        if (tolvane::SaveScript(fileName, tolvane::PlainText(&box))) {
            state.SkipWithError("save failed");
        }
        const auto added = static_cast<double>(Status("VmHWM") - before) * 1024;
        peakOverFile =
            std::max(peakOverFile, added / static_cast<double>(QFileInfo(fileName).size()));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(fileName).size());
    state.counters["peak/file"] = peakOverFile;
}

void Conversion(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvane::WriteSavedBytes(text, [](QByteArrayView piece) {
            benchmark::DoNotOptimize(piece.data());
            return true;
        }));
    }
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

constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;

} // namespace

BENCHMARK(Floor)->Arg(100 * KiB)->Arg(MiB)->Arg(50 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(100 * KiB)->Arg(MiB)->Arg(50 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFromBox)->Arg(100 * KiB)->Arg(MiB)->Arg(50 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Conversion)->Arg(100 * KiB)->Arg(MiB)->Arg(10 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Replace)->Arg(100 * KiB)->Arg(MiB)->Arg(10 * MiB)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
