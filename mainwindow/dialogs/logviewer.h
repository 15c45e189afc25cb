#pragma once
// Lists the log lines of the current run, one per row.
#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class LogViewerClass;
}

class LogViewer : public QDialog {
    Q_OBJECT
public:
    explicit LogViewer(QStringList& lines);
    ~LogViewer() override;

    int loadLines();

private:
    QStringList* lines; // not owned; read once
    std::unique_ptr<Ui::LogViewerClass> ui;
};
