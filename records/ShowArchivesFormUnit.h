#pragma once
// "档案资料显示窗口": one archive, read only, in the inputs its category's definitions lay out;
// its files and pictures open from here. The query windows open it for the archive of a row.
#include "framework/KXBaseFormUnit.h"

class QPushButton;
class TKXQuery;
class TRecordFieldArea;

class TShowArchivesForm : public TKXBaseForm {
    Q_OBJECT
public:
    explicit TShowArchivesForm(QWidget *owner = nullptr);

    // ---- what the caller hands over ----
    QString ArchiveKey;
    QString RootCode;            // the archive's first-level category
    bool CurrencyRight = false;  // the user may see attached files and pictures

    TKXQuery *Query;
    TKXDataSource *DS;
    TRecordFieldArea *FieldArea;
    QPushButton *Button_File;    // "电子文档"
    QPushButton *Button_Picture; // "图片资料"
    QPushButton *button_close;   // "关闭[F12]"

    void Button_FileClick();
    void Button_PictureClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openAttachments(bool pictures);

    QString m_numberTitle;
    QString m_nameTitle;
};
