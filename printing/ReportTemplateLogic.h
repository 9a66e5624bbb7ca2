#pragma once
// A grid report template: a page of lines, each line a row of cells with their own borders,
// diagonals, colours, alignment, font, picture and text. Colours are 0x00BBGGRR integers and the
// font is kept as the fields of the 60-byte record it is stored as, so no drawing library is needed.
#include <QByteArray>
#include <QList>
#include <QString>

// Bounds of a template's numbers, far beyond any paper: a size (of the page, a margin, a line,
// a cell, a border, a font) and a position on the page, where layout stops. A stream may hold
// positions a little further (a cell's text lies inside its rectangle by its margin and borders),
// and the sum or difference of two of those stays within an int. Streams holding more are damaged.
inline constexpr int kMaxSize = 100000;
inline constexpr int kMaxPosition = 1 << 29;
inline constexpr int kMaxStoredPosition = kMaxPosition + kMaxPosition / 2;
int ClampPosition(qint64 value);

// Millimetres and template pixels (the page is 758 x 1037 pixels for A4).
inline constexpr double kPixelsPerMmX = 3.6095238;
inline constexpr double kPixelsPerMmY = 3.49158249158;
int MmToPixelsX(double mm);
int MmToPixelsY(double mm);
double PixelsToMmX(int pixels);
double PixelsToMmY(int pixels);

// Colours as stored: red in the low byte.
inline constexpr int kBlack = 0x000000;
inline constexpr int kWhite = 0xFFFFFF;
inline constexpr int kSilver = 12632256; // grid lines on screen where no border is drawn

// The logical-font record: five integers, eight bytes and a 32-byte face name (GBK, NUL-padded).
struct TFontRecord {
    static constexpr int kSize = 60;
    qint32 Height = -16; // negative: character height in pixels; 12 points
    qint32 Width = 0;
    qint32 Escapement = 0;
    qint32 Orientation = 0;
    qint32 Weight = 400; // 700 bold
    quint8 Italic = 0;
    quint8 Underline = 0;
    quint8 StrikeOut = 0;
    quint8 CharSet = 1; // default character set
    quint8 OutPrecision = 0;
    quint8 ClipPrecision = 0;
    quint8 Quality = 0;
    quint8 PitchAndFamily = 0;
    QString FaceName = QStringLiteral("宋体");

    int PointSize() const;
    void SetPointSize(int points);
    QByteArray ToBytes() const;
    // bytes must hold kSize bytes.
    static TFontRecord FromBytes(const char *bytes);
    bool operator==(const TFontRecord &other) const = default;
};

struct TRectI {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRectI &other) const = default;
};

struct TCellBorder {
    bool On = true;
    int Width = 1;
    int DrawnWidth() const { return On ? Width : 0; }
    bool operator==(const TCellBorder &other) const = default;
};

enum TBorderSide { bsLeft = 0, bsTop = 1, bsRight = 2, bsBottom = 3 };

// Diagonal bits: left diagonals from the top-left corner, right ones from the top-right corner.
enum TDiagonal { dgLeft1 = 1, dgLeft2 = 2, dgLeft3 = 4, dgRight1 = 256, dgRight2 = 512, dgRight3 = 1024 };

// A cell that draws its text as a barcode: bars or modules drawn as vectors, the text itself
// kept as the data so that any other reader of a template shows it as text.
enum TBarcodeKind { bcNone = 0, bcCode128 = 1, bcQrCode = 2, bcDataMatrix = 3 };
inline constexpr int kLastBarcodeKind = bcDataMatrix;

// No cell is narrower.
inline constexpr int kMinCellWidth = 10;

struct TReportCell {
    int Id = 0; // in memory only; merge relations refer to it
    int Margin = 5;
    int Index = 0;
    int Left = 0;
    int Width = 0;
    TRectI Rect;
    TRectI TextRect;
    int MinHeight = 0;       // set by the user
    int RequiredHeight = 0;  // what its own content needs
    int OwnerTextHeight = 0; // an owner of merged cells: what its text needs
    TCellBorder Borders[4];
    int Diagonal = 0;
    int TextColor = kBlack;
    int BackColor = kWhite;
    int HAlign = 0; // 0 left, 1 centre, 2 right
    int VAlign = 1; // 0 top, 1 centre, 2 bottom
    QString Text;
    QString Format; // number pattern or "大写金额"
    QByteArray Picture; // a whole bitmap file; empty: none
    int Barcode = bcNone; // TBarcodeKind
    TFontRecord Font;
    int OwnerId = 0; // the cell this one is merged into; 0: none
    QList<int> MergedIds; // the cells merged into this one

    bool IsMerged() const { return OwnerId != 0; }
    bool IsOwner() const { return !MergedIds.isEmpty(); }
    int BorderWidths() const { return Borders[bsTop].DrawnWidth() + Borders[bsBottom].DrawnWidth(); }
};

struct TReportLine {
    int Index = 0;
    int ComputedHeight = 0;
    int SetHeight = 0;
    int Top = 0;
    TRectI Rect;
    QList<TReportCell> Cells;
    int Height() const { return qMax(ComputedHeight, SetHeight); }
};

struct TCellPos {
    int Line = -1;
    int Cell = -1;
    bool IsValid() const { return Line >= 0 && Cell >= 0; }
    bool operator==(const TCellPos &other) const = default;
};

// Paper sizes offered by name, with the platform's codes; sizes in tenths of a millimetre.
struct TStandardPaper {
    int Code;
    QString Name;
    int Width;
    int Length;
};
const QList<TStandardPaper> &StandardPapers();

struct TReportTemplate {
    int PageWidth = 758;
    int PageHeight = 1037;
    int MarginPx[4] = {72, 70, 36, 52}; // left, top, right, bottom
    int MarginMm[4] = {20, 20, 10, 15};
    quint8 Flag = 1;
    qint32 Value1 = 2000;
    qint32 Value2 = 1;
    QList<TReportLine> Lines;
    int PaperSize = 9; // the platform's paper code; 256 custom
    int Orientation = 1; // 1 portrait, 2 landscape
    int PaperLength = 2970; // tenths of a millimetre
    int PaperWidth = 2100;
    qint32 LastValue = 0;

    static constexpr int kCustomPaper = 256;

    // Margins in millimetres set both margin records.
    void SetMarginsMm(int left, int top, int right, int bottom);
    // Paper by code (a standard code takes its own size) or custom size; the page follows.
    void SetPaper(int code, int orientation, int width, int length);
    int LeftMargin() const { return MarginPx[0]; }
    int TopMargin() const { return MarginPx[1]; }
    int RightMargin() const { return MarginPx[2]; }
    int BottomMargin() const { return MarginPx[3]; }

    // A new cell id, unique within this template.
    int NewId();
    TCellPos Find(int id) const;
    TReportCell *Cell(int id);
    const TReportCell *Cell(int id) const;

private:
    int m_lastId = 0;
};
