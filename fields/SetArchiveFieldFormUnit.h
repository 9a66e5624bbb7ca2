#pragma once
// "字段设置窗口": the 21 slots of a category's entry window, each opening "字段选择窗口".
#include <QDialog>
#include <QList>
#include <QString>

class QGridLayout;
class QLineEdit;
class QPushButton;
class TButtonRow;
class TSelectArchiveFieldForm;
struct TFieldDefinition;

class TSetArchiveFieldForm : public QDialog {
    Q_OBJECT
public:
    TSetArchiveFieldForm(const QString &rootCode, QWidget *parent = nullptr);

    // Opens the window for an administrator with a category chosen ("只有系统管理员才能设置",
    // "必须选择一个档案类别节点" otherwise); true when a slot dialog was opened, so the caller
    // reloads its definitions.
    static bool ShowFor(QWidget *owner, const QString &rootCode);

    QList<QPushButton *> SpeedButtons; // SpeedButton1 … SpeedButton21, slot n at n - 1
    QList<QLineEdit *> Previews;       // what each slot holds, as the entry window will show it
    QPushButton *button_close;

    void SpeedButtonClick(int slot);
    bool Changed() const { return m_changed; }
    QString rootCode() const { return m_rootCode; }

protected:
    TSetArchiveFieldForm(const QString &rootCode, bool detail, QWidget *parent);
    // Only an administrator with a category chosen may open the window (the message says why not).
    static bool MayOpen(const QString &rootCode);
    virtual TSelectArchiveFieldForm *CreateSlotForm(int slot, const TFieldDefinition &current);
    // Shows every slot's title and column again from the stored definitions.
    void ShowSlots();
    TButtonRow *m_buttons;

private:
    QString m_rootCode;
    bool m_detail;
    bool m_changed = false;
};
