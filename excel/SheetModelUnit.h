#pragma once
// A read sheet for a table view: the column names as headings, the sheet's own row numbers at
// the side, every cell as the spreadsheet shows it.
#include "excel/SheetLogic.h"

#include <QAbstractTableModel>

class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSheetModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void SetSheet(const TSheet *sheet);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TSheet *m_sheet = nullptr;
};
