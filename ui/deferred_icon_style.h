// The application's style: the platform's own, except that a standard icon is
// looked up only when it is first drawn or measured. Looking one up reads a
// picture through the image-format plugins, all of which Qt then loads; the
// menu bar asks for its overflow button's icon when it is built, although two
// menus never overflow it.
#pragma once

#include <QProxyStyle>

namespace tolvane {

class DeferredIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tolvane
