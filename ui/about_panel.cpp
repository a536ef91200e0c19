#include "about_panel.h"

#include "controls.h"
#include "design_font.h"
#include "form_description.h"
#include "window_hints.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

namespace tolvane {

About::About()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("About"));
    // Never drawn, but read by screen readers and window switchers.
    setWindowTitle(QString::fromUtf16(AboutTitle));
    setFixedSize(design::AboutPanel.Pixels().size());
    KeepOffTaskBar(this);

    // Where the design's faces are missing: a serif for the title, and the
    // window's narrow face for the heading, so that it fits its label.
    QFont titleFont(QStringLiteral("Perpetua"));
    titleFont.setStyleHint(QFont::Serif);
    titleFont.setPointSizeF(14.25);
    QFont headingFont;
    headingFont.setFamilies({QStringLiteral("MS Sans Serif"), DesignFace().family()});
    headingFont.setPointSizeF(8.25);
    headingFont.setBold(true);

    // clang-format off
    const QList<QLabel*> labels = {
        MakeLabel(this, QStringLiteral("Label1"),  QStringLiteral("Tolvane"),                   {600,  120,  3495, 375}),
        MakeLabel(this, QStringLiteral("Label2"),  QStringLiteral("by the Tolvane authors"),    {1320, 600,  2415, 255}),
        MakeLabel(this, QStringLiteral("Label6"),  QStringLiteral("Images from :"),             {240,  1080, 1215, 255}),
        MakeLabel(this, QStringLiteral("Label7"),  QStringLiteral("Tolvane"),                   {600,  1440, 735,  255}),
        MakeLabel(this, QStringLiteral("Label8"),  QStringLiteral("its own artists"),           {600,  1800, 1095, 255}),
        MakeLabel(this, QStringLiteral("Label9"),  QStringLiteral("drawn anew for"),            {600,  2160, 1455, 255}),
        MakeLabel(this, QStringLiteral("Label10"), QStringLiteral("this program alone"),        {600,  2520, 1815, 255}),
        MakeLabel(this, QStringLiteral("Label3"),  QStringLiteral("Idea: the Tolvane authors"), {1560, 3120, 2895, 255}),
    };
    // clang-format on
    labels[0]->setFont(titleFont);
    labels[2]->setFont(headingFont);
    // A screen reader reads a dialog's labels itself only when they are long
    // and say something the title does not: it dropped both "Tolvane" and
    // read the rest as a list of scraps. Each label is the panel's own
    // instead, and the panel's description is all of them, in order.
    QStringList texts;
    for (QLabel* label : labels) {
        label->setBuddy(this);
        texts << label->text();
    }
    setAccessibleDescription(texts.join(QLatin1Char('\n')));
    KeepDesignFont(this);
}

void About::ShowAtItsPlace()
{
    move(design::AboutPanel.Pixels().topLeft());
    show();
    // The window manager need not hand the keyboard to a window kept off the
    // task bar; without it, only a mouse could take the panel away.
    raise();
    activateWindow();
}

// The keys a panel is dismissed with, for those who have no mouse.
void About::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        close();
        break;
    default:
        event->ignore();
        break;
    }
}

// Every button, anywhere: the labels leave their presses to the panel.
void About::mousePressEvent(QMouseEvent*)
{
    close();
}

void About::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit Closed();
}

} // namespace tolvane
