#include "design_font.h"

#include <QWidget>

namespace tolvane {

QFont DesignFont()
{
    // A narrow sans face at the design's 10-pixel size: the captions were laid
    // out for a small, narrow dialog font and overflow a wider one.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    return font;
}

void KeepDesignFont(QWidget* window)
{
    QFont design = DesignFont();
    design.setResolveMask(QFont::AllPropertiesResolved);
    // A font the application keeps for a kind of widget (menus, buttons, tab
    // bars...) gives a widget every property its parent's font does not set
    // explicitly, and Qt passes a parent's font on only as far as a child's
    // font changes. So each widget gets a font of its own that sets every
    // property: the design font under whatever the widget sets itself (the
    // About panel's title and heading). Menus are windows of their own and
    // take no font from their parent either.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        widget->setFont(widget->testAttribute(Qt::WA_SetFont) ? widget->font().resolve(design)
                                                              : design);
    }
}

} // namespace tolvane
