#pragma once
// "电子文档索引窗口": how many attached files wait for their text to be read, and the files whose
// text could not be read with the reason; such a file is read again only when the person asks.
#include "data/DocumentTextUnit.h"
#include "framework/KXBaseFormUnit.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TDocumentIndexForm : public TKXBaseForm {
    Q_OBJECT
public:
    explicit TDocumentIndexForm(QWidget *owner = nullptr);

    QLabel *Label_Waiting;
    QTableWidget *Grid_Failed;
    QPushButton *Button_Again;   // "重新读取"
    QPushButton *Button_Refresh; // "刷新"
    QPushButton *Button_Move;    // "关闭F12"

    const QList<DocumentText::TFailedFile> &Failed() const { return m_failed; }

    void Button_AgainClick();
    void Button_RefreshClick();

private:
    QList<DocumentText::TFailedFile> m_failed;
};
