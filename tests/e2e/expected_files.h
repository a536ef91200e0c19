// What a user finds on disk, written out the way they would read it.
#pragma once

#include <QByteArray>
#include <QStringList>

// A saved script: the text in double quotes, every line break and the end as CR LF.
inline QByteArray SavedFile(const QStringList& lines)
{
    return '"' + lines.join(QStringLiteral("\r\n")).toUtf8() + "\"\r\n";
}

// The food script for the Foods tab's start values. The class number is
// given as the user would work it out: family*16777216 + genus*65536 + species*256.
inline QStringList FoodScript(const QString& name, const QString& familyGenusSpecies,
                              const QString& classNumber, const QStringList& eaten)
{
    return QStringList{
               QStringLiteral("* COS done by Tolvane"),
               QStringLiteral("* Auto Food"),
               QStringLiteral("name ") + name,
               QStringLiteral("quantity 255"),
               QStringLiteral("used 0"),
               QString(),
               QStringLiteral("inst"),
               QStringLiteral("new: simp food 3 3 3500 0"),
               QStringLiteral("setv clas ") + classNumber,
               QStringLiteral("setv attr 67"),
               QStringLiteral("bhvr 0 1"),
               QStringLiteral("edit"),
               QStringLiteral("scrp ") + familyGenusSpecies + QStringLiteral(" 1"),
           } +
           eaten + QStringList{QStringLiteral("endm")};
}
