// The About panel: the product's name and its credits, shown in place of the
// main window until a mouse button is pressed anywhere on it.
#pragma once

#include <QWidget>

namespace tolvane {

// The menu item that shows the panel, and the panel's title.
inline constexpr char16_t AboutTitle[] = u"About Tolvane";

class About : public QWidget {
    Q_OBJECT

public:
    About();

    // Shows the panel at its fixed place on the screen, wherever Main was.
    void ShowAtItsPlace();

signals:
    // However the panel went away: a mouse press, or the window system.
    void Closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace tolvane
