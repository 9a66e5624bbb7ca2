#pragma once
// The category tree below a given category (for the administrator: every first-level category),
// to choose where an archive goes or which branch a search covers.
#include "catalogue/SelectTypeBaseFormUnit.h"

class TSelectArchivesTypeForm : public TSelectTypeBaseForm {
    Q_OBJECT
public:
    explicit TSelectArchivesTypeForm(QWidget *parent = nullptr);
    // Called before each use. The administrator gets every first-level category (built once)
    // unless rooted is asked; otherwise the tree is rebuilt when the root changed.
    void SetRoot(const QString &code, const QString &name, bool rooted = false);

private:
    QString m_root;
    bool m_allCategories = false;
};

// Shows the picker; on 确定 gives the chosen name and the condition that selects the category
// and its descendants in the table with the given alias. True when the user cancelled.
bool PickArchiveType(TSelectArchivesTypeForm *picker, QString &name, QString &condition, const QString &alias = {});
