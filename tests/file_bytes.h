// A file's bytes, written and read back whole, for the suites that save.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

inline bool Write(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "<missing>" where there is no file to read.
inline QByteArray Read(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
