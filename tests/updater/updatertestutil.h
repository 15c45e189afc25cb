#pragma once
#include <QByteArray>
#include <QString>

QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);
// Points writeLog at a file of its own; returns what it holds.
class LogCapture {
public:
    explicit LogCapture(const QString& path);
    QString text() const;

private:
    QString file;
};
