/*
 * Reads facts about one X window by running xwininfo and xprop through an XSession and parsing
 * their text output with regular expressions. Xprop runs xprop for one property, and Numbers pulls
 * the captured integers out of a pattern's one match. State, Motif and Limits build on these and
 * return nothing when a tool fails or its output does not match. Title, Atoms and IconSizes fall
 * back to an empty result instead. Each call runs a fresh tool process, so no state is kept
 * between calls.
 */
#include "window_facts.h"

#include "x_session.h"

#include <QRegularExpression>

namespace {

std::optional<QString> Xprop(const XSession& x, const QString& window, const QString& property)
{
    // A failed xprop, such as one for a window id that does not exist, gives nullopt, as Tool
    // does.
    return x.Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
}

// The numbers after the one match of a pattern in a tool's output.
std::optional<QList<int>> Numbers(const std::optional<QString>& output, const QString& pattern)
{
    if (!output) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(*output);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QList<int> numbers;
    // Group 0 is the whole match, so the numbers start at group 1. Base 0 reads a 0x prefix as
    // hexadecimal, so "0x12" gives 18, which Motif depends on.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
        numbers.append(match.captured(i).toInt(nullptr, 0));
    }
    return numbers;
}

} // namespace

std::optional<WindowState> State(const XSession& x, const QString& window)
{
    const auto info = x.Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    // xwininfo prints the two absolute lines one after the other, so \s+ spans the newline between
    // them. A window left of or above the screen's origin has a negative value.
    const auto place = Numbers(info, QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)\\s+"
                                                    "Absolute upper-left Y:\\s+(-?\\d+)"));
    const auto size = Numbers(info, QStringLiteral("Width: (\\d+)\\s+Height: (\\d+)"));
    if (!place || !size) {
        return std::nullopt;
    }
    // Both matches succeeded, so each list holds exactly two numbers. Any map state other than
    // IsViewable gives false.
    return WindowState{QRect((*place)[0], (*place)[1], (*size)[0], (*size)[1]),
                       info->contains(QLatin1String("Map State: IsViewable"))};
}

QString Title(const XSession& x, const QString& window)
{
    const auto name = Xprop(x, window, QStringLiteral("_NET_WM_NAME"));
    // Trimming the trailing newline lets $ sit right after the closing quote, so a line such as
    // _NET_WM_NAME(UTF8_STRING) = "Main" gives Main. With no property or a failed xprop nothing
    // matches and captured(1) is empty.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(name.value_or(QString()).trimmed());
    return match.captured(1);
}

QStringList Atoms(const XSession& x, const QString& window, const QString& property)
{
    // Everything after the first '=' is the list. Output without '=' leaves it empty, and so also
    // the result.
    const QString list =
        Xprop(x, window, property).value_or(QString()).section(QLatin1Char('='), 1);
    return list.trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

std::optional<MotifHints> Motif(const XSession& x, const QString& window)
{
    // Only the first three words, flags, functions and decorations, are read, as hexadecimal.
    const auto hints = Numbers(Xprop(x, window, QStringLiteral("_MOTIF_WM_HINTS")),
                               QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"));
    if (!hints) {
        return std::nullopt;
    }
    return MotifHints{static_cast<unsigned>((*hints)[0]), static_cast<unsigned>((*hints)[1]),
                      static_cast<unsigned>((*hints)[2])};
}

std::optional<SizeLimits> Limits(const XSession& x, const QString& window)
{
    const auto hints = Xprop(x, window, QStringLiteral("WM_NORMAL_HINTS"));
    // A window that sets only one of the two bounds gives nullopt.
    const auto minimum = Numbers(hints, QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const auto maximum = Numbers(hints, QStringLiteral("maximum size: (\\d+) by (\\d+)"));
    if (!minimum || !maximum) {
        return std::nullopt;
    }
    return SizeLimits{{(*minimum)[0], (*minimum)[1]}, {(*maximum)[0], (*maximum)[1]}};
}

QList<QSize> IconSizes(const XSession& x, const QString& window)
{
    // As plain numbers: width, height, then width x height pixels, per picture.
    const auto icon =
        x.Tool(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"),
                QStringLiteral("32c"), QStringLiteral(" $0+"), QStringLiteral("_NET_WM_ICON")});
    // The format prints the property name, a space, then all the values comma-separated, so
    // dropping everything up to the first space leaves the number list.
    const QStringList numbers = icon.value_or(QString())
                                    .section(QLatin1Char(' '), 1)
                                    .split(QStringLiteral(", "), Qt::SkipEmptyParts);
    QList<QSize> sizes;
    // Each picture is width, height and then width*height pixels. A 16x16 icon followed by a 32x32
    // one puts the second size at 2 + 256 = 258. An empty size, which a zero or unreadable number
    // gives, ends the walk.
    for (qsizetype at = 0; at + 1 < numbers.size();) {
        const QSize size(numbers[at].toInt(), numbers[at + 1].toInt());
        if (size.isEmpty()) {
            break;
        }
        sizes.append(size);
        // Widened before multiplying, so a large width times height cannot overflow int.
        at += 2 + qsizetype{size.width()} * size.height();
    }
    return sizes;
}
