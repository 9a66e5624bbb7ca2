#pragma once
// Small choice windows: two to four options in a radio group, caption set by the caller.
#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QGridLayout;
class QPushButton;
class TButtonRow;

// One 确定 button; the result is the chosen option counted from 1, or 0 when closed.
class TSelectItemForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectItemForm(QWidget *parent = nullptr);

    QGroupBox *RadioGroup = nullptr;
    QPushButton *button_ok = nullptr;

    void AddItem(const QString &text);
    void SetItems(const QStringList &texts);
    int ItemCount() const;
    // From 0; -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // 1 … n after 确定; 0 when the window was closed without it.
    int Choice() const { return m_choice; }
    // The options fill the columns top to bottom, one column after the other.
    void SetColumns(int columns);

    void button_okClick();

protected:
    void showEvent(QShowEvent *event) override;
    TButtonRow *m_buttons = nullptr;

private:
    QButtonGroup *m_group = nullptr;
    QGridLayout *m_options = nullptr;
    int m_choice = 0;
};

// The same with a 关闭 button.
class TSelectItemQueryForm : public TSelectItemForm {
    Q_OBJECT
public:
    explicit TSelectItemQueryForm(QWidget *parent = nullptr);
    QPushButton *button_close = nullptr;
};
