#pragma once
// Where the picture viewer puts a picture: shrunk to the viewing panel's width and to its height
// less the 30 pixels kept free below, keeping its proportions, and centred. No widgets.
#include <QPoint>
#include <QSize>

namespace PictureView {

inline constexpr int kBottomMargin = 30;

// The size shown: the picture's own when it fits, else the largest that fits (halves rounded to
// even).
QSize FittedSize(const QSize &picture, const QSize &panel);
// The top-left corner of an image of that size, centred where there is room.
QPoint Position(const QSize &image, const QSize &panel);

} // namespace PictureView
