#pragma once

class QAbstractScrollArea;

namespace VerticalScrollBar {

// Shows the box's vertical scroll bar always, as the layout's multi-line text boxes
// have it, and greys it while there is nothing to scroll.
void showAlways(QAbstractScrollArea& box);

} // namespace VerticalScrollBar
