/*
 * Edits a template's lines and cells in place, working through cell ids. Each command turns the
 * selected ids into line and cell positions with Find or Cell, checks the selection's shape,
 * changes the cells, and answers whether anything changed. Merge relations are kept on both sides:
 * a merged cell's OwnerId names its owner, and the owner's MergedIds lists that cell. Release,
 * MergeInto and the split commands therefore always change both sides together. New cells come
 * from CopyOf, so each one gets a fresh id from NewId and starts with no text and no relations.
 */
#include "printing/ReportEditLogic.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace ReportEdit {

namespace {

// A cell like source with a new id, no text and no merge relations.
TReportCell CopyOf(TReportTemplate &report, const TReportCell &source)
{
    // The copy keeps the source's geometry and style but takes a fresh id, so no two cells share
    // an id. Clearing OwnerId and MergedIds keeps the copy out of the source's merge group, since
    // no owner's MergedIds would list it.
    TReportCell cell = source;
    cell.Id = report.NewId();
    cell.Text.clear();
    cell.OwnerId = 0;
    cell.MergedIds.clear();
    return cell;
}

// Only SetHeight and the cells are carried over, each cell through CopyOf, so the new line shares
// no id and no merge with the source line.
TReportLine CopyOfLine(TReportTemplate &report, const TReportLine &source)
{
    TReportLine line;
    line.SetHeight = source.SetHeight;
    for (const TReportCell &cell : source.Cells)
        line.Cells << CopyOf(report, cell);
    return line;
}

// Ids that Find does not locate are dropped, and the rest are sorted top to bottom, then left to
// right. For example, (2,0), (0,3), (0,1) become (0,1), (0,3), (2,0); MergeCells relies on this
// order to group the cells by line.
QList<TCellPos> Positions(const TReportTemplate &report, const TSelection &selected)
{
    QList<TCellPos> out;
    for (int id : selected) {
        const TCellPos pos = report.Find(id);
        if (pos.IsValid())
            out << pos;
    }
    std::sort(out.begin(), out.end(), [](const TCellPos &a, const TCellPos &b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Cell < b.Cell;
    });
    return out;
}

// Cuts every relation a cell takes part in.
void Release(TReportTemplate &report, int id)
{
    TReportCell *cell = report.Cell(id);
    if (!cell)
        return;
    // Both sides of each relation are cut: the owner forgets this id, and every cell merged into
    // this one loses its OwnerId.
    if (cell->OwnerId) {
        if (TReportCell *owner = report.Cell(cell->OwnerId))
            owner->MergedIds.removeAll(id);
        cell->OwnerId = 0;
    }
    for (int merged : std::as_const(cell->MergedIds)) {
        if (TReportCell *m = report.Cell(merged))
            m->OwnerId = 0;
    }
    cell->MergedIds.clear();
}

void RemoveEmptyLines(TReportTemplate &report)
{
    report.Lines.erase(std::remove_if(report.Lines.begin(), report.Lines.end(),
                                      [](const TReportLine &line) { return line.Cells.isEmpty(); }),
                       report.Lines.end());
}

// The owner takes the cell's text, the cell itself, and every cell already merged into it. Those
// cells now name the owner directly, so the group stays one level deep.
void MergeInto(TReportTemplate &report, TReportCell &owner, TReportCell &cell)
{
    owner.Text += cell.Text;
    cell.Text.clear();
    owner.MergedIds << cell.Id;
    cell.OwnerId = owner.Id;
    for (int id : std::as_const(cell.MergedIds)) {
        if (TReportCell *m = report.Cell(id)) {
            m->OwnerId = owner.Id;
            owner.MergedIds << id;
        }
    }
    cell.MergedIds.clear();
}

} // namespace

bool NewTable(TReportTemplate &report, int rows, int columns)
{
    if (!report.Lines.isEmpty() || rows < 1 || columns < 1)
        return false;
    // The usable width is split evenly. For example, page 800 with margins 50 and 50 over 3
    // columns gives lround(700/3) = 233, so the cells sit at 50, 283 and 516. Each cell is at
    // least 10 wide.
    const int width = int(std::lround(double(report.PageWidth - report.LeftMargin() - report.RightMargin()) / columns));
    TReportLine first;
    int left = report.LeftMargin();
    for (int c = 0; c < columns; ++c) {
        TReportCell cell;
        cell.Id = report.NewId();
        cell.Left = left;
        cell.Width = qMax(10, width);
        left += cell.Width;
        first.Cells << cell;
    }
    report.Lines << first;
    // Each further row copies the line above it, so every row keeps the first row's widths and
    // gets its own ids.
    for (int r = 1; r < rows; ++r)
        report.Lines << CopyOfLine(report, report.Lines.last());
    return true;
}

bool InsertLine(TReportTemplate &report, const TSelection &selected)
{
    const QList<TCellPos> pos = Positions(report, selected);
    if (pos.isEmpty())
        return false;
    // Positions only proves that some selected cell exists. The line copied is that of the first
    // id in selection order, and the copy goes in front of it, pushing that line down.
    const TCellPos first = report.Find(selected.first());
    report.Lines.insert(first.Line, CopyOfLine(report, report.Lines[first.Line]));
    return true;
}

bool AddLine(TReportTemplate &report, const TSelection &selected)
{
    if (selected.size() > 1 || report.Lines.isEmpty())
        return false;
    report.Lines << CopyOfLine(report, report.Lines.last());
    return true;
}

bool DeleteLines(TReportTemplate &report, const TSelection &selected)
{
    const QList<TCellPos> pos = Positions(report, selected);
    if (pos.isEmpty())
        return false;
    // A set keeps a line with several selected cells from being removed twice. Relations are
    // released first, so cells in other lines do not keep ids of removed cells.
    QSet<int> lines;
    for (const TCellPos &p : pos)
        lines.insert(p.Line);
    for (int l : lines) {
        for (const TReportCell &cell : std::as_const(report.Lines[l].Cells))
            Release(report, cell.Id);
    }
    QList<int> order = lines.values();
    // Lines are removed from the highest index down, so each removal leaves the remaining indices
    // valid; lines {1,3} lose 3, then 1.
    std::sort(order.begin(), order.end(), std::greater<>());
    for (int l : order)
        report.Lines.removeAt(l);
    return true;
}

namespace {
// One cell selected: a copy of it in front of it, or of its line's last cell at the line's end.
bool CopyCell(TReportTemplate &report, const TSelection &selected, bool atEnd)
{
    if (selected.size() != 1)
        return false;
    const TCellPos pos = report.Find(selected.first());
    if (!pos.IsValid())
        return false;
    QList<TReportCell> &cells = report.Lines[pos.Line].Cells;
    if (!atEnd) {
        cells.insert(pos.Cell, CopyOf(report, cells[pos.Cell]));
        return true;
    }
    // The new cell fits into the room left before the right margin (a copy of a wide last cell
    // ran far past it); without such room the last cell gives up half of its width, unless it
    // is merged with others, whose edges it must keep.
    TReportCell added = CopyOf(report, cells.last());
    // Used width is the left margin plus every cell's width. For example, page 800, margins 50 and
    // 50, and widths 300 and 300 give used 650 and room 100.
    int used = report.LeftMargin();
    for (const TReportCell &cell : std::as_const(cells))
        used += cell.Width;
    const int room = report.PageWidth - report.RightMargin() - used;
    TReportCell &last = cells.last();
    if (room >= kMinCellWidth) {
        added.Width = std::min(added.Width, room);
    } else if (!last.OwnerId && last.MergedIds.isEmpty() && last.Width >= 2 * kMinCellWidth) {
        // A last cell of width 75 gives 37 to the new cell and keeps 38.
        added.Width = last.Width / 2;
        last.Width -= added.Width;
    } else {
        added.Width = kMinCellWidth;
    }
    cells << added;
    return true;
}
} // namespace

bool InsertCell(TReportTemplate &report, const TSelection &selected) { return CopyCell(report, selected, false); }
bool AddCell(TReportTemplate &report, const TSelection &selected) { return CopyCell(report, selected, true); }

bool DeleteCells(TReportTemplate &report, const TSelection &selected)
{
    QSet<int> doomed;
    // Owners bring their merged cells along, and the set absorbs duplicates. Every doomed cell is
    // released before any is removed, so surviving cells hold no ids of deleted ones.
    for (int id : selected) {
        if (const TReportCell *cell = report.Cell(id)) {
            doomed.insert(id);
            for (int m : cell->MergedIds)
                doomed.insert(m);
        }
    }
    if (doomed.isEmpty())
        return false;
    for (int id : std::as_const(doomed))
        Release(report, id);
    for (TReportLine &line : report.Lines)
        line.Cells.removeIf([&doomed](const TReportCell &cell) { return doomed.contains(cell.Id); });
    RemoveEmptyLines(report);
    return true;
}

bool MergeCells(TReportTemplate &report, const TSelection &selected)
{
    // The selection is widened by each selected cell's merged cells and deduplicated, keeping the
    // order of first sight.
    TSelection all;
    QSet<int> seen;
    for (int id : selected) {
        const TReportCell *cell = report.Cell(id);
        if (!cell)
            continue;
        for (int member : TSelection{id} + cell->MergedIds) {
            if (!seen.contains(member)) {
                seen.insert(member);
                all << member;
            }
        }
    }
    const QList<TCellPos> pos = Positions(report, all);
    if (pos.size() < 2)
        return false;
    // Per line: the selected cells, left to right.
    QList<QList<int>> lines;
    int lastLine = -1;
    for (const TCellPos &p : pos) {
        // This relies on the sorted positions: a new group starts whenever the line number
        // changes.
        if (p.Line != lastLine)
            lines << QList<int>();
        lastLine = p.Line;
        lines.last() << report.Lines[p.Line].Cells[p.Cell].Id;
    }
    // A group's span is its leftmost Left and its rightmost Left + Width. Cells at 100 (width 50)
    // and 150 (width 80) give (100, 230). Every line must give the same pair, so the merged area
    // is a rectangle.
    auto span = [&report](const QList<int> &ids) {
        int left = INT_MAX, right = INT_MIN;
        for (int id : ids) {
            const TReportCell *cell = report.Cell(id);
            left = qMin(left, cell->Left);
            right = qMax(right, cell->Left + cell->Width);
        }
        return QPair<int, int>(left, right);
    };
    const QPair<int, int> edges = span(lines.first());
    for (const QList<int> &ids : lines) {
        if (span(ids) != edges)
            return false;
    }
    QList<int> fused;
    for (const QList<int> &ids : lines) {
        // The first cell of each line absorbs the others: widths and texts add up, the other
        // cell's merged cells move to it, and the other cell leaves the line.
        TReportCell *first = report.Cell(ids.first());
        for (int i = 1; i < ids.size(); ++i) {
            TReportCell *other = report.Cell(ids[i]);
            first->Width += other->Width;
            first->Text += other->Text;
            const QList<int> merged = other->MergedIds;
            // Release runs before the re-pointing. It clears OwnerId on the other cell's merged
            // cells, and the loop below then gives them to first.
            Release(report, ids[i]);
            for (int m : merged) {
                if (TReportCell *cell = report.Cell(m)) {
                    cell->OwnerId = first->Id;
                    first->MergedIds << m;
                }
            }
            const TCellPos at = report.Find(ids[i]);
            report.Lines[at.Line].Cells.removeAt(at.Cell);
            // removeAt shifts the list's elements, so the pointer to first is fetched again before
            // the next pass.
            first = report.Cell(ids.first());
        }
        fused << ids.first();
    }
    // Each lower line's fused cell joins the top one. If it is already owned there, it is skipped;
    // if it has another owner, it is released first so that two owners never list it.
    for (int i = 1; i < fused.size(); ++i) {
        TReportCell *lower = report.Cell(fused[i]);
        if (lower->OwnerId == fused.first())
            continue;
        if (lower->OwnerId)
            Release(report, lower->Id);
        MergeInto(report, *report.Cell(fused.first()), *report.Cell(fused[i]));
    }
    return true;
}

bool SplitCell(TReportTemplate &report, const TSelection &selected)
{
    if (selected.size() != 1)
        return false;
    TReportCell *cell = report.Cell(selected.first());
    if (!cell || !cell->IsOwner())
        return false;
    // Only an owner can be split. Its cells become free and keep their place and width.
    for (int id : std::as_const(cell->MergedIds)) {
        if (TReportCell *m = report.Cell(id))
            m->OwnerId = 0;
    }
    cell->MergedIds.clear();
    return true;
}

namespace {
// Divides one cell into parts in its line; the new cells follow it. Returns the parts' ids.
QList<int> Divide(TReportTemplate &report, int id, int parts)
{
    const TCellPos pos = report.Find(id);
    QList<TReportCell> &cells = report.Lines[pos.Line].Cells;
    const int width = cells[pos.Cell].Width;
    // For example, width 100 in 3 parts gives widths 33, 33 and 34 at Left L, L+33 and L+66. The
    // last part takes the remainder.
    const int part = width / parts;
    QList<int> ids{id};
    for (int i = 1; i < parts; ++i) {
        TReportCell cell = CopyOf(report, cells[pos.Cell]);
        cell.Width = i == parts - 1 ? width - part * (parts - 1) : part;
        cell.Left = cells[pos.Cell].Left + part * i;
        ids << cell.Id;
        cells.insert(pos.Cell + i, cell);
    }
    cells[pos.Cell].Width = part;
    return ids;
}
} // namespace

bool SplitCellVertically(TReportTemplate &report, const TSelection &selected, int count)
{
    if (selected.size() != 1)
        return false;
    const TReportCell *cell = report.Cell(selected.first());
    if (!cell)
        return false;
    // The number of parts is capped at lround(width / 12). Width 50 allows 4, so a count of 6
    // gives 4; width 17 gives lround(1.42) = 1, which is refused.
    const int parts = qMin(count, int(std::lround(cell->Width / 12.0)));
    if (parts < 2)
        return false;
    // The merged ids are copied before Divide, since inserting cells can move the selected cell.
    const QList<int> merged = cell->MergedIds;
    const QList<int> owners = Divide(report, selected.first(), parts);
    for (int m : merged) {
        if (!report.Cell(m))
            continue;
        // Each merged cell is divided the same way, and its i-th piece is merged into the owner's
        // i-th piece, so every column keeps its own group. Piece 0 keeps its id and stays with the
        // original owner.
        const QList<int> pieces = Divide(report, m, parts);
        for (int i = 1; i < parts; ++i) {
            report.Cell(pieces[i])->OwnerId = owners[i];
            report.Cell(owners[i])->MergedIds << pieces[i];
        }
    }
    return true;
}

bool Apply(TReportTemplate &report, const TSelection &selected, const std::function<void(TReportCell &)> &change)
{
    bool any = false;
    for (int id : selected) {
        if (TReportCell *cell = report.Cell(id)) {
            change(*cell);
            any = true;
        }
    }
    return any;
}

} // namespace ReportEdit
