// tolvane-batch's work on a CSV file of objects of all four tabs, every
// column filled: "Check" is --check, "StreamAll" is --stdout into nothing,
// and "SaveSideBySide" saves every object into a fresh folder, taking turns
// with QSaveFile writing the same scripts' bytes already made. Memory is
// measured on the program itself (docs/performance.md): in one process, freed
// memory reused hides what a pass adds.
//
// Run: build/bench/bench/batch_benchmark (bench preset).
#include "batch/columns.h"
#include "batch/objects_file.h"
#include "commands/save_script.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace tolvane::batch;

void Cell(std::string& line, const std::string& cell)
{
    line += '"';
    for (const char c : cell) {
        line += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    line += "\",";
}

// `rows` objects, the tabs in turn, each column at the window's start value
// but for the name and the class, which differ from row to row.
QByteArray Objects(int rows)
{
    const auto& columns = FieldColumns();
    std::string file = "Tab";
    for (const Column& column : columns) {
        file += ',' + column.name;
    }
    file += "\r\n";
    std::vector<std::string> cells;
    for (const Column& column : columns) {
        cells.push_back(StartCell(column));
    }
    const auto place = [&](const char* name) {
        return static_cast<std::size_t>(FindColumn(name) - columns.data());
    };
    for (int row = 0; row < rows; ++row) {
        cells[place("Name")] = "Object " + std::to_string(row);
        cells[place("Family")] = std::to_string(2 + row % 3);
        cells[place("Genus")] = std::to_string(1 + row % 100);
        cells[place("Species")] = std::to_string(1 + row % 120);
        std::string line;
        Cell(line, TabName(AllTabs[static_cast<std::size_t>(row) % AllTabs.size()]));
        for (const std::string& cell : cells) {
            Cell(line, cell);
        }
        line.back() = '\r';
        file += line + '\n';
    }
    return QByteArray::fromStdString(file);
}

const ObjectsFile& Checked(const ObjectsFile& objects)
{
    if (!objects.Problems().empty()) {
        qFatal("%s", objects.Problems().front().c_str());
    }
    return objects;
}

std::size_t Stream(const ObjectsFile& objects)
{
    std::size_t written = 0;
    objects.ForEachObject([&](int, const Object& object) {
        return tolvane::WriteSavedBytes(object.script, [&](QByteArrayView piece) {
            written += static_cast<std::size_t>(piece.size());
            benchmark::DoNotOptimize(piece.data());
            return true;
        });
    });
    return written;
}

void Check(benchmark::State& state)
{
    const QByteArray file = Objects(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Checked(ObjectsFile(QStringLiteral("objects.csv"), file, Output::Files));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StreamAll(benchmark::State& state)
{
    const QByteArray file = Objects(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Stream(Checked(ObjectsFile(QStringLiteral("objects.csv"), file, Output::Stream))));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole batch's saves (each row checked, made and saved) and QSaveFile's
// of the same bytes made beforehand, each into a fresh folder, taking turns,
// so that the disk's changing pace falls on both alike.
void SaveSideBySide(benchmark::State& state)
{
    const QByteArray file = Objects(static_cast<int>(state.range(0)));
    const ObjectsFile objects(QStringLiteral("objects.csv"), file, Output::Files);
    std::vector<std::pair<QString, QByteArray>> scripts;
    Checked(objects).ForEachObject([&](int, const Object& object) {
        QByteArray bytes;
        const bool whole = tolvane::WriteSavedBytes(object.script, [&](QByteArrayView piece) {
            bytes += piece;
            return true;
        });
        scripts.emplace_back(SavedFileName(QString(), object.fields), bytes);
        return whole;
    });
    using Clock = std::chrono::steady_clock;
    Clock::duration batch{};
    Clock::duration floor{};
    for (auto _ : state) {
        {
            const QTemporaryDir folder;
            const auto start = Clock::now();
            const ObjectsFile again(QStringLiteral("objects.csv"), file, Output::Files);
            tolvane::FolderSyncs later; // as tolvane-batch saves
            Checked(again).ForEachObject([&](int, const Object& object) {
                if (tolvane::SaveScript(SavedFileName(folder.path(), object.fields), object.script,
                                        &later)) {
                    state.SkipWithError("save failed");
                }
                return true;
            });
            if (later.SyncAll()) {
                state.SkipWithError("the folder's sync failed");
            }
            batch += Clock::now() - start;
        }
        {
            const QTemporaryDir folder;
            const auto start = Clock::now();
            for (const auto& [name, bytes] : scripts) {
                QSaveFile saved(QDir(folder.path()).filePath(name));
                if (!saved.open(QIODevice::WriteOnly) || saved.write(bytes) != bytes.size() ||
                    !saved.commit()) {
                    state.SkipWithError("QSaveFile failed");
                }
            }
            floor += Clock::now() - start;
        }
    }
    const auto ms = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["batch ms"] = ms(batch);
    state.counters["QSaveFile ms"] = ms(floor);
    state.counters["batch/QSaveFile"] = ms(batch) / ms(floor);
}

} // namespace

BENCHMARK(Check)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamAll)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSideBySide)->Arg(1'000)->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
