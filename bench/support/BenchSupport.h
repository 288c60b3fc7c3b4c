#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// N real files "f<i>.txt" of the given length in a folder; returns their paths.
QStringList makeFiles(const QString& folder, int count, qint64 length);

// A store at the path with one link per file, each with the given stored length.
void makeStoreWithLinks(const QString& storePath, const QStringList& files, const QString& dato);

// A folder of N files of 8 bytes and a store in it, data.mdb, with a link to each; returns
// the store's path.
QString makeLinkedStore(const QString& folder, int count, const QString& dato);

// A store at the path with N logged updates.
void makeStoreWithUpdates(const QString& storePath, int count);

// The fastest of several runs, in milliseconds; the machines are shared and noisy.
double bestOf(int runs, const std::function<void()>& work,
              const std::function<void()>& prepare = {});

// Ours and the baseline, run by turns so that both meet the same noise; the fastest of each,
// in milliseconds per run of the work.
struct Pair {
    double ours;
    double baseline;
};
Pair bestOfTurns(int runs, const std::function<void()>& ours, const std::function<void()>& baseline,
                 const std::function<void()>& prepare = {});

// One line of the benchmark table: "| name | ours | baseline | ratio | goal | verdict |".
void printRow(const QString& name, double ours, double baseline, const QString& unit,
              double goalRatio);
void printNote(const QString& name, const QString& figure, const QString& goal, bool met);

// Runs this program again with the arguments and returns what it printed; the child sees
// "--child" first.
QString runSelf(const QStringList& arguments);
bool isChild(int argc, char* argv[]);

// The process's peak resident memory, in MiB.
double peakResidentMiB();

}  // namespace bench
