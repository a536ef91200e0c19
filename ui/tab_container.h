// A tab container laid out like the design's: a row of headers, each a fifth
// of the container wide, over pages that span the whole container, header row
// included, so that a control's position is measured from the container's
// top-left corner. Only the shown page's controls are visible and focusable.
#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace tolvane {

class TabContainer : public QWidget {
    Q_OBJECT

public:
    explicit TabContainer(QWidget* parent);

    // Returns the new tab's page, on which the tab's controls are placed.
    QWidget* AddTab(const QString& caption);
    [[nodiscard]] QWidget* Page(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* tabBar_;
    QStackedWidget* pages_;
};

} // namespace tolvane
