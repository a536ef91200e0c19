// A tab container laid out like the design's: a row of headers, each a fifth
// of the container wide, over pages that span the whole container, header row
// included, so that a control's position is measured from the container's
// top-left corner. Only the shown page's controls are visible and focusable.
#pragma once

#include <QKeySequence>
#include <QWidget>

class QStackedWidget;

namespace tolvane {

class FifthsTabBar;

class TabContainer : public QWidget {
    Q_OBJECT

public:
    explicit TabContainer(QWidget* parent);

    // Returns the new tab's page, on which the tab's controls are placed. The
    // caption's letter behind "&" is the tab's access key.
    QWidget* AddTab(const QString& caption);
    [[nodiscard]] QWidget* Page(int index) const;

    // A menu of the window has this access key: the tab that shares it keeps
    // its caption but leaves the key to the menu.
    void YieldAccessKey(const QKeySequence& key);

    // The next or the previous tab, wrapping around at either end.
    void ShowNextTab(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowTab(int index);

    FifthsTabBar* tabBar_;
    QStackedWidget* pages_;
};

} // namespace tolvane
