#include "search/ColumnFitLogic.h"

#include <algorithm>
#include <cmath>

namespace {
// Nearest whole number, halves to even.
int RoundEven(double value) { return int(std::nearbyint(value)); }
} // namespace

QList<int> FitColumnWidths(const QList<int> &widths)
{
    if (widths.isEmpty())
        return widths;
    const double count = double(widths.size());
    int sum = 0;
    for (int w : widths)
        sum += w;
    QList<int> fitted = widths;
    if (sum <= 101) {
        const int grow = RoundEven((102 - sum) / count - 1);
        for (int &w : fitted)
            w += grow;
    } else {
        const int a = RoundEven((sum - 102) / count - 1);
        // Just above the limit the step comes out as zero or less: the widths stay.
        if (a <= 0)
            return widths;
        for (int &w : fitted) {
            if (w > 10 * a)
                w = 4 * a;
            else if (w > 8 * a)
                w = 3 * a;
            else if (w > 6 * a)
                w = 2 * a;
            else if (w > 3 * a)
                w = a;
        }
    }
    for (int &w : fitted)
        w = std::max(w, 1);
    return fitted;
}
