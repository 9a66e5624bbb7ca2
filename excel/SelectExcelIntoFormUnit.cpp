/*
 * Brings a sheet's rows into the intake under one chosen category, on the base import form with a
 * category field added. It answers the base form's hooks: whether to run, the mapping, the field
 * definitions, the target, the field form and the confirming question. The mapping, definitions
 * and question go by the first-level root of TypeCode, while the target takes TypeCode itself.
 */
#include "excel/SelectExcelIntoFormUnit.h"

#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "excel/SelectExcelFieldFormUnit.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

// Four texts go to the base form: no file chosen, no data in the file, import finished, and the
// file chooser's title.
TSelectExcelIntoForm::TSelectExcelIntoForm(QWidget *parent)
    : TExcelIntoBaseForm({QStringLiteral("必须选择要导入档案资料的Excel文件"), QStringLiteral("Excel文件里没有档案资料"),
                          QStringLiteral("档案资料导入完成"), QStringLiteral("选择记录档案资料的Excel文件")},
                         parent)
{
    setObjectName(QStringLiteral("SelectExcelIntoForm"));
    setWindowTitle(QStringLiteral("档案资料从Excel文件导入临时中转库窗口"));
    Label2 = new QLabel(QStringLiteral("档案类别选择"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    KXComboEdit2 = NewChooser("KXComboEdit2");
    connect(KXComboEdit2, &TKXComboEdit::OnButtonClick, this, &TSelectExcelIntoForm::KXComboEdit2ButtonClick);
    Fields->addWidget(Label2);
    Fields->addWidget(KXComboEdit2);
}

void TSelectExcelIntoForm::showEvent(QShowEvent *event)
{
    TExcelIntoBaseForm::showEvent(event);
    // Only a show the program asks for refreshes the field from TypeCode; one the window system
    // sends, as on restoring a window, does not.
    if (!event->spontaneous())
        KXComboEdit2->setText(ArchiveTypePath(TypeCode));
}

void TSelectExcelIntoForm::KXComboEdit2ButtonClick()
{
    // The picker is made once and kept; the QPointer turns null if the picker is destroyed, and
    // then a new one is made.
    if (!TypePicker)
        TypePicker = new TSelectArchivesTypeForm(this);
    const QString root = TypeCodeRoot(TypeCode);
    TypePicker->SetRoot(root, GetSQLString(kDatabaseName, QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM "
                                                                         "KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ")
                                                              + Engine::QuotedStr(root)));
    // The current category is preselected when the tree holds it.
    if (QTreeWidgetItem *node = TypePicker->KXTreeView->FindNode(TypeCode))
        TypePicker->KXTreeView->setCurrentItem(node);
    // On cancel TypeCode, TypeName and the field stay as they were.
    if (ExecModal(TypePicker) != QDialog::Accepted)
        return;
    TypeCode = TypePicker->SelectedCode();
    TypeName = TypePicker->SelectedName();
    KXComboEdit2->setText(ArchiveTypePath(TypeCode));
}

bool TSelectExcelIntoForm::MayRun()
{
    // A code of only spaces counts as none.
    if (!TypeCode.trimmed().isEmpty())
        return true;
    ShowInfo(QStringLiteral("必须选择档案类别"));
    KXComboEdit2->setFocus(Qt::OtherFocusReason);
    return false;
}

TImportMapping TSelectExcelIntoForm::Mapping() const { return TImportMapping(false, TypeCodeRoot(TypeCode)); }

TFieldDefinitions TSelectExcelIntoForm::Definitions() const
{
    return LoadFieldDefinitions(TypeCodeRoot(TypeCode), false);
}

TImportTarget TSelectExcelIntoForm::Target(const TFieldDefinitions &definitions) const
{
    return TImportTarget::Intake(TypeCode, AutoNumber, definitions);
}

TSelectExcelFieldForm *TSelectExcelIntoForm::NewFieldForm(const TImportMapping &mapping,
                                                          const TFieldDefinitions &definitions,
                                                          const TImportTarget &target)
{
    // The field form keeps a reference to this sheet, so the sheet must outlive it.
    return new TSelectExcelFieldForm(mapping, definitions, Sheet(), target, this);
}

QString TSelectExcelIntoForm::Question() const
{
    const QString name = GetSQLString(kDatabaseName, QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_TYPE_TABLE "
                                                                     "WHERE ARCHIVE_TYPE_ID = ")
                                                         + Engine::QuotedStr(TypeCodeRoot(TypeCode)));
    return QStringLiteral("档案类别: ") + name + QStringLiteral("\n\r")
           + QStringLiteral("导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入");
}
