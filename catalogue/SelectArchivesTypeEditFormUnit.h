#pragma once
// The tree below one first-level category, for the record editors: the category an archive is
// filed under, never the first-level category itself.
#include "catalogue/SelectTypeBaseFormUnit.h"

class TSelectArchivesTypeEditForm : public TSelectTypeBaseForm {
    Q_OBJECT
public:
    explicit TSelectArchivesTypeEditForm(QWidget *parent = nullptr);
    // Called before each use; the tree is rebuilt only when the category changed.
    void SetRoot(const QString &code, const QString &name);

protected:
    bool Choosable(const QTreeWidgetItem *node) const override;
};
