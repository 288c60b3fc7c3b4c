#pragma once

#include <QListView>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <functional>
#include <vector>

namespace SQLite {
class Database;
}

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

// Whether the disk under the folder has room for N small files and a store that links them;
// a row that has not prints why instead of its figures.
bool roomForFiles(const QString& folder, int count);
void printSkipped(const QString& name, const QString& why);

// Several measures of one thing, in the order taken.
struct Samples {
    std::vector<double> values;
    double median() const;
    double least() const;
    double most() const;
};

// The milliseconds the work takes.
double timeMs(const std::function<void()>& work);

// Ours and the baseline, timed by turns (ours, baseline, baseline, ours, ...) so that both meet
// the same noise and neither always goes first; `prepare` runs untimed before each.
struct Turns {
    Samples ours;
    Samples baseline;
};
Turns byTurns(int runs, const std::function<double()>& ours,
              const std::function<double()>& baseline, const std::function<void()>& prepare = {});
Turns timedByTurns(int runs, const std::function<void()>& ours,
                   const std::function<void()>& baseline,
                   const std::function<void()>& prepare = {});

// What one run of a piece of work costs: the time it takes and the processor time of every
// thread of this process meanwhile, user and system.
struct Cost {
    double wallMs = 0;
    double processorMs = 0;
};
double processorMs();
Cost costOf(const std::function<void()>& work);
// As "wall processor" on a line, for a run made in another process, and back.
QString costText(const Cost& cost);
Cost costFromText(const QString& text);

// Both costs of ours and of the baseline, taken by turns as byTurns does.
struct CostTurns {
    Turns wall;
    Turns processor;
};
CostTurns costByTurns(int runs, const std::function<Cost()>& ours,
                      const std::function<Cost()>& baseline,
                      const std::function<void()>& prepare = {});

// One line of the benchmark table: the medians, each with its spread, their ratio and the goal:
// "| name | ours [least-most] | baseline [least-most] | ratio | goal | verdict |".
void printRow(const QString& name, const Samples& ours, const Samples& baseline,
              const QString& unit, double goalRatio);
// The same for the wall times, with the processor times beside them in a column of their own.
void printRow(const QString& name, const CostTurns& turns, double goalRatio);
// A line whose figure is not a ratio of two times.
void printNote(const QString& name, const QString& figure, const QString& goal, bool met);
// "12.3 [11.9-13.1]"
QString withSpread(const Samples& samples, int decimals = 1);

// The list a Qt developer would write for a list of many texts, that every list row measures
// against: a QListView with uniform item sizes over a QStringListModel.
struct BareList {
    BareList() {
        view.setUniformItemSizes(true);
        view.setModel(&model);
    }
    QStringListModel model;
    QListView view;
};

// The bare reload the list reloads are measured against: the descriptions and paths of every
// update read into two string lists, the descriptions set as the list's model's rows (a
// QStringListModel under a QListView with uniform item sizes). The lists are handed back, as
// the windows keep theirs.
struct BareRows {
    QStringList descriptions;
    QStringList paths;
};
BareRows bareReload(SQLite::Database& store, QStringListModel& list);

// Runs this program again with the arguments and returns what it printed; the child sees
// "--child" first.
QString runSelf(const QStringList& arguments);
bool isChild(int argc, char* argv[]);

// This process's own peak resident memory, in MiB: the high-water mark of its own address
// space, which a program started from a large one does not inherit.
double peakResidentMiB();
// What this process holds resident now, in MiB.
double residentMiB();

}  // namespace bench
