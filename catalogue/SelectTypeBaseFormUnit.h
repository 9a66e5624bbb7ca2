#pragma once
// What the three category pickers share: the tree, 确定 (F3 or a double click) and, where the
// picker may be left without a choice, 关闭 (F4).
#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidgetItem;
class TKXTreeView;

class TSelectTypeBaseForm : public QDialog {
    Q_OBJECT
public:
    TKXTreeView *KXTreeView = nullptr;
    QPushButton *button_ok = nullptr;
    QPushButton *button_close = nullptr; // null when the picker cannot be closed without a choice

    // The chosen node's code and name after 确定.
    QString SelectedCode() const { return m_code; }
    QString SelectedName() const { return m_name; }

    void button_okClick();

protected:
    TSelectTypeBaseForm(QWidget *parent, bool withClose);
    // Whether the node may be returned.
    virtual bool Choosable(const QTreeWidgetItem *node) const;

private:
    QString m_code;
    QString m_name;
};
