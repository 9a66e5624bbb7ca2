/*
 * Lists the lendings of the archive held in Master and opens TEditArchivesLendForm to add, edit or
 * browse them. The constructor wires the grid: walk buttons and each program-made show call
 * loadLendings, and every cell is painted by PaintLendState from its row. loadLendings re-points
 * Query at Master.Key() and reopens it, so Master must be set before the window is shown. The
 * editor shares Query, the archive key and the auto-number choice read at construction.
 */
#include "lending/SelectArchivesLendFormUnit.h"

#include "lending/LendColoursUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "lending/LendLogic.h"
#include "printing/ListPrintUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

TSelectArchivesLendForm::TSelectArchivesLendForm(QWidget *owner) : TKXAppPopForm(owner)
{
    setObjectName(QStringLiteral("SelectArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, Label1);
    // No search here, nothing to pick.
    DS->Button_Find = nullptr;
    button_find->hide();
    button_Ok->hide();
    // Each step through the opening window's list reloads the lendings of the archive now under
    // its cursor.
    AddWalkButtons(Master, [this] { loadLendings(); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TSelectArchivesLendForm::DBGridDblClick);
    DBGrid->OnApplyCellAttr = [this](const QModelIndex &index, const QString &, QStyleOptionViewItem &option) {
        PaintLendState(*Query, index.row(), option);
    };
    DBGrid->SetLayoutStore(QStringLiteral("SYS_ARCHIVE_LEND_TABLE"), QStringLiteral("SelectArchivesLendForm"), false);
    // Read once, so the query set-up and every editor opened later use the same choice.
    m_autoNumber = IsSettingYes(SettingName::AutoLendId);
    Lending::SetUpQuery(*Query, m_autoNumber);
    resize(900, 500);
}

void TSelectArchivesLendForm::showEvent(QShowEvent *event)
{
    // Only shows the program causes reload; a show the window system sends, such as a restore from
    // minimised, keeps the rows as they are.
    if (!event->spontaneous())
        loadLendings();
    TKXAppPopForm::showEvent(event);
}

void TSelectArchivesLendForm::loadLendings()
{
    Label1->setText(MasterHeading(NumberTitle, Master.Number(), NameTitle, Master.Name()));
    // The query is re-pointed at the archive and closed before its SQL changes, then reopened; a
    // failed open only shows a message and leaves the grid empty.
    Lending::SetArchive(*Query, Master.Key());
    Query->CloseQuery();
    Query->SetSql(Lending::ListSql(Master.Key()));
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
}


void TSelectArchivesLendForm::openEditor(TEditArchivesLendForm::TStartMode mode)
{
    // Without an open query or an archive, no editor opens and no message is shown.
    if (!Query->IsActive() || Master.IsEmpty())
        return;
    TEditArchivesLendForm editor(this);
    editor.SetDataSet(Query);
    editor.ArchiveKey = Master.Key();
    editor.AutoNumber = m_autoNumber;
    editor.StartMode = mode;
    ExecModal(&editor);
}

void TSelectArchivesLendForm::button_addClick() { openEditor(TEditArchivesLendForm::TStartMode::Add); }

void TSelectArchivesLendForm::button_editClick()
{
    // Editing needs a current lending; adding (through openEditor alone) does not.
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(TEditArchivesLendForm::TStartMode::Edit);
}

void TSelectArchivesLendForm::Button_PrintClick()
{
    if (Master.IsEmpty())
        return;
    DBGrid->setEnabled(false);
    // The archive's own query, the lendings and TopCode go to the printing, which picks the
    // category's templates by TopCode.
    ListPrint::ArchiveLendings(this, Master.Query(), Query, TopCode);
    DBGrid->setEnabled(true);
}

void TSelectArchivesLendForm::DBGridDblClick() { openEditor(TEditArchivesLendForm::TStartMode::Browse); }
