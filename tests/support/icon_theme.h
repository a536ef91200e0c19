// An icon theme holding the program's icon, as the package installs it into
// hicolor: for tests of what the program does once its icon is installed.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Writes a hicolor theme with the 256-pixel icon under themes/hicolor.
// False when it could not be written.
[[nodiscard]] inline bool WriteIconTheme(const QString& themes, const QString& icon)
{
    const QDir apps(themes + QStringLiteral("/hicolor/256x256/apps"));
    QFile index(themes + QStringLiteral("/hicolor/index.theme"));
    return apps.mkpath(QStringLiteral(".")) && index.open(QIODevice::WriteOnly) &&
           index.write("[Icon Theme]\nName=Hicolor\nDirectories=256x256/apps\n\n"
                       "[256x256/apps]\nSize=256\nContext=Applications\nType=Fixed\n") > 0 &&
           index.flush() &&
           QFile::copy(icon, apps.filePath(QStringLiteral("io.tolvane.Tolvane.png")));
}
