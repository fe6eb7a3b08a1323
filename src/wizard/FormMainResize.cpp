// The main window made larger than its default size: the controls of the anchor table
// follow its growth, and the texture table's columns share the new width.

#include "wizard/FormMain.h"
#include "wizard/FormMainLayout.h"

#include <algorithm>
#include <QResizeEvent>

namespace polyforge {

void TFormMain::KeepDesignPlaces() {
    FDesignPlaces.clear();
    for (const TAnchorPlace& place : KAnchors)
        if (auto* control = findChild<QWidget*>(QLatin1String(place.Name)))
            FDesignPlaces.push_back({control, place.Anchors, control->geometry()});
}

void TFormMain::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FollowWindowSize();
}

void TFormMain::FollowWindowSize() {
    const int growX = std::max(0, width() - KFormMainWidth);
    const int growY = std::max(0, height() - KFormMainHeight);
    for (const TDesignPlace& place : FDesignPlaces) {
        QPoint corner = place.Geometry.topLeft();
        if (place.Anchors & akMoveX)
            corner.rx() += growX;
        else if (place.Anchors & akCentreX)
            corner.rx() += growX / 2;
        if (place.Anchors & akMoveY)
            corner.ry() += growY;
        // A label sized to its text keeps the size its text gave it.
        const int width =
            place.Anchors & akGrowX ? place.Geometry.width() + growX : place.Control->width();
        const int height =
            place.Anchors & akGrowY ? place.Geometry.height() + growY : place.Control->height();
        place.Control->setGeometry(QRect(corner, QSize(width, height)));
    }
    if (!FDesignPlaces.empty())
        LayoutTextureTable();
}

} // namespace polyforge
