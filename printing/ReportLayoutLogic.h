#pragma once
// Where lines and cells stand and how high they are, in the designer and the runtime alike.
// Text is measured by the drawing side through TTextMeasurer.
#include "printing/ReportTemplateLogic.h"

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    // Height of text with the font, word-wrapped to width; 0 when it measures nothing.
    virtual int TextHeight(const TFontRecord &font, const QString &text, int width) = 0;
};

namespace ReportLayout {

// What an ordinary cell needs: its text (one "汉" when empty) wrapped to its width less the
// margins, plus its top and bottom borders and 2.
int RequiredHeight(const TReportCell &cell, TTextMeasurer &measure);

// Places the cells from the left margin and the lines from the top margin, computes every
// height, and the cell and text rectangles.
void Update(TReportTemplate &report, TTextMeasurer &measure);

// Total height of the lines, as laid out.
int TotalHeight(const TReportTemplate &report);

} // namespace ReportLayout
