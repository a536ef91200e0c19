#include "design_font.h"

#include <QWidget>

namespace tolvane {

QFont DesignFont()
{
    // A narrow sans face at the design's 10-pixel size: the captions were laid
    // out for a small, narrow dialog font and overflow a wider one.
    QFont font = DesignFace();
    font.setPixelSize(10);
    // Each caption fits its control by the face's own advance widths. Hinted
    // across as well, as Windows' GDI and FreeType's full hinting do, the
    // glyphs grow to whole pixels and " Start position :" no longer fits.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void KeepDesignFont(QWidget* window)
{
    QFont design = DesignFont();
    design.setResolveMask(QFont::AllPropertiesResolved);
    // A font the application keeps for a kind of widget (menus, buttons, tab
    // bars...) gives a widget every property its parent's font does not set,
    // and Qt hands a parent's font on only as far as a child's font changes,
    // which it does not where the application's font was the design font
    // already. So the window and every widget that holds others get the font
    // with every property set; each of them hands it on to its own controls,
    // under what a control sets itself (the About panel's title and heading).
    // Menus are windows of their own, which take no font from their parent.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const bool holdsOthers = widget->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (widget == window || widget->isWindow() || holdsOthers) {
            widget->setFont(widget->testAttribute(Qt::WA_SetFont) ? widget->font().resolve(design)
                                                                  : design);
        }
    }
}

} // namespace tolvane
