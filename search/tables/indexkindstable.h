#pragma once
// The sixteen kinds of searchable text and index: a fixed position, a Latin key
// and an Arabic title each. Positions are part of the interface (panel combos,
// the reading pane's index bar), so they never move.
#include <QString>
#include <QStringList>

class IndexKindsTable {
public:
    // Positions of the kinds.
    enum Position {
        Text = 0,
        Sacred,
        Contents,
        Famous,
        Margins,
        Chains,
        Duals,
        Connections,
        StrangeWords,
        Places,
        Dates,
        Communities,
        MatenNames,
        Garh,
        Poet,
        Verses,
        KindCount
    };

    // The one table of the process, filled before it is returned.
    static IndexKindsTable& instance();

    // Fills once; later calls change nothing. Safe to call from several threads.
    void fill();

    int count() const;
    // Empty for a position outside 0 .. count() - 1.
    QString titleAt(int position) const;
    QString keyAt(int position) const;
    // Exact, case-sensitive; -1 when no kind has the key.
    int indexOf(const QString& key) const;
    // Empty when no kind has the key.
    QString titleOf(const QString& key) const;

    IndexKindsTable() = default;
    IndexKindsTable(const IndexKindsTable&) = delete;
    IndexKindsTable& operator=(const IndexKindsTable&) = delete;

private:
    QString text;
    QString contents;
    QString verses;
    QString chains;
    QString duals;
    QString sacred;
    QString famous;
    QString poet;
    QString places;
    QString communities;
    QString matenNames;
    QString dates;
    QString strangeWords;
    QString connections;
    QString garh;
    QString margins;

    QStringList titles;
    QStringList keys;
    bool filled = false;
};
