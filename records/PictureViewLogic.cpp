/*
 * Works out the size and top-left corner at which a picture is shown in a viewing panel.
 * FittedSize shrinks the picture to fit, and Position centres an image of the resulting size.
 */
#include "records/PictureViewLogic.h"

#include <cmath>

namespace PictureView {

namespace {
// To the nearest integer, halves to even (the default rounding mode).
int Round(double value) { return int(std::nearbyint(value)); }
} // namespace

// Width is tested first, then height. The height only replaces the width-based size when that size
// is still too tall. Example: an 800x600 picture in a 400x330 panel leaves 300 usable rows, so the
// width gives 400x300, which already fits. A 400x1000 picture in a 500x330 panel fits by width, so
// the height gives round(300/1000*400) = 120, and the result is 120x300.
QSize FittedSize(const QSize &picture, const QSize &panel)
{
    const int width = panel.width();
    const int usable = panel.height() - kBottomMargin;
    if (picture.isEmpty() || (picture.width() <= width && picture.height() <= usable))
        return picture;
    QSize fitted;
    if (picture.width() > width)
        fitted = QSize(width, Round(double(width) / picture.width() * picture.height()));
    if (picture.height() > usable && (!fitted.isValid() || fitted.height() > usable))
        fitted = QSize(Round(double(usable) / picture.height() * picture.width()), usable);
    return fitted;
}

// The left offset is zero when the image is as wide as the panel or wider. The top offset is zero
// unless the free height is more than kBottomMargin. Example: a 400x300 image in a 500x330 panel
// is placed at (50, 0), because 30 free rows is not more than 30.
QPoint Position(const QSize &image, const QSize &panel)
{
    const int left = panel.width() > image.width() ? Round((panel.width() - image.width()) / 2.0) : 0;
    const int top = panel.height() - image.height() > kBottomMargin
                        ? Round((panel.height() - image.height() - kBottomMargin) / 2.0)
                        : 0;
    return {left, top};
}

} // namespace PictureView
