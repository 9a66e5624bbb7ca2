/*
 * Lets the user pick an existing folder from a drive list and a folders-only tree, or by typing or
 * pasting a path, and remembers the last choice. TDirOpenForm keeps Edit1 in step with the tree:
 * moving in the tree writes the path into Edit1, and typing an existing absolute folder moves the
 * tree without writing back. The text read by TypedDirectory is what confirm checks and what
 * TOpenDirDialog returns. TOpenDirDialog owns the form, picks the starting folder, runs it through
 * ExecModal and stores the accepted folder in the LastFolder setting.
 */
#include "controls/OpenDirFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/SettingNamesUnit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

TDirOpenForm::TDirOpenForm(QWidget *parent, int dialogType) : QDialog(parent), m_model(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("DirOpenForm"));
    setWindowTitle(dialogType == 1 ? QStringLiteral("选择要存放的目录") : QStringLiteral("选择要保存的目录"));
    setFont(QFont(QStringLiteral("宋体"), 9));

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // Each volume root is listed once, skipping volumes that are not valid or not ready; the item
    // data holds the root for the prefix lookups in selectDirectory and goUp.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && DriveComboBox1->findData(volume.rootPath()) < 0)
            DriveComboBox1->addItem(volume.rootPath(), volume.rootPath());
    // The filesystem root goes first if no volume reported it, so the list has at least that
    // entry.
    if (DriveComboBox1->findData(QDir::rootPath()) < 0)
        DriveComboBox1->insertItem(0, QDir::rootPath(), QDir::rootPath());

    // Only folders and drive entries are shown, without the . and .. entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_model);
    // Every column after the name is hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();

    GiveRowsRoom(DirectoryListBox1);

    // Shows the folder chosen in the tree; a folder can also be typed or pasted here.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumHeight(RoomyRowHeight(Edit1->fontMetrics()));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("上一级"));
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { confirm(); });
    // Enter in the path accepts it.
    button_ok->setDefault(true);
    button_close = buttons->Add("button_close", QStringLiteral("取消"), [this] { reject(); });

    auto *top = new QHBoxLayout;
    top->addWidget(DriveComboBox1, 1);
    top->addWidget(SpeedButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    resize(360, 400);

    connect(DriveComboBox1, &QComboBox::activated, this, &TDirOpenForm::driveChanged);
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TDirOpenForm::showCurrent);
    connect(DirectoryListBox1, &QTreeView::clicked, this, &TDirOpenForm::showCurrent);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDirOpenForm::goUp);
    connect(Edit1, &QLineEdit::textEdited, this, &TDirOpenForm::followTyped);
    // The folders load in the background: the chosen one is brought into view once they are there.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
        if (DirectoryListBox1->currentIndex().isValid())
            DirectoryListBox1->scrollTo(DirectoryListBox1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

void TDirOpenForm::selectDirectory(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // The drive whose root is the longest prefix of the path.
    int drive = -1;
    // Example: for /home/u/docs with roots / and /home, both match, and /home wins at length 5
    // over 1.
    for (int i = 0, best = -1; i < DriveComboBox1->count(); ++i) {
        const QString root = DriveComboBox1->itemData(i).toString();
        if (clean.startsWith(root) && root.size() > best) {
            best = int(root.size());
            drive = i;
        }
    }
    if (drive >= 0)
        DriveComboBox1->setCurrentIndex(drive);
    // The index is invalid when the model can't map the path, for instance when it doesn't exist;
    // the tree and Edit1 then stay as they were, though the drive may already have changed.
    const QModelIndex index = m_model->index(clean);
    if (!index.isValid())
        return;
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
    // Called directly because currentChanged does not fire when the index was already current, and
    // Edit1 must still show it.
    showCurrent();
}

void TDirOpenForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once shown (the dialog selects the focused input's text after this): the chosen folder in
    // view, and the path ready to be typed on, not selected, since selected text hides its
    // underscores in this font.
    QTimer::singleShot(0, this, [this] {
        if (DirectoryListBox1->currentIndex().isValid())
            DirectoryListBox1->scrollTo(DirectoryListBox1->currentIndex(), QAbstractItemView::PositionAtCenter);
        Edit1->deselect();
        Edit1->end(false);
    });
}

void TDirOpenForm::driveChanged(int index) { selectDirectory(DriveComboBox1->itemData(index).toString()); }

void TDirOpenForm::goUp()
{
    const QModelIndex current = DirectoryListBox1->currentIndex();
    const QString root = DriveComboBox1->currentData().toString();
    // Going up stops at the selected drive's root, so it never leaves the chosen drive; above the
    // model's top row the parent is invalid.
    if (!current.isValid() || QDir::cleanPath(m_model->filePath(current)) == QDir::cleanPath(root))
        return;
    const QModelIndex parent = current.parent();
    if (!parent.isValid())
        return;
    DirectoryListBox1->setCurrentIndex(parent);
    showCurrent();
}

void TDirOpenForm::showCurrent()
{
    const QModelIndex current = DirectoryListBox1->currentIndex();
    // Native separators, so on Windows the path reads with backslashes; an invalid index empties
    // the field.
    Edit1->setText(current.isValid() ? QDir::toNativeSeparators(m_model->filePath(current)) : QString());
}

QString TDirOpenForm::TypedDirectory() const
{
    QString text = Edit1->text().trimmed();
    // A folder copied from a file manager comes as file:///…
    if (text.startsWith(QStringLiteral("file:")))
        text = QUrl(text).toLocalFile();
    // Example: "~/docs" becomes the home path plus "/docs", while "~user" is left as typed.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    // cleanPath drops repeated and trailing separators and resolves . and .. parts.
    return text.isEmpty() ? QString() : QDir::cleanPath(text);
}

void TDirOpenForm::followTyped()
{
    const QString typed = TypedDirectory();
    // Relative or non-existent text is ignored while typing, so half-typed paths don't move the
    // tree.
    if (typed.isEmpty() || !QDir::isAbsolutePath(typed) || !QFileInfo(typed).isDir())
        return;
    const QModelIndex index = m_model->index(typed);
    if (!index.isValid())
        return;
    // The tree follows without writing over what is being typed.
    const QSignalBlocker quiet(DirectoryListBox1->selectionModel());
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
}

void TDirOpenForm::confirm()
{
    const QString typed = TypedDirectory();
    if (typed.isEmpty()) {
        ShowInfo(QStringLiteral("必须选择一个目录"));
        Edit1->setFocus();
        return;
    }
    // The message quotes the trimmed text as typed rather than the cleaned path, and focus goes
    // back to Edit1 so it can be corrected.
    if (!QDir::isAbsolutePath(typed) || !QFileInfo(typed).isDir()) {
        ShowInfo(QStringLiteral("目录“") + Edit1->text().trimmed() + QStringLiteral("”不存在,请选择或输入一个已有的目录"));
        Edit1->setFocus();
        return;
    }
    accept();
}

// The form gets the parent only when that is a widget, else it has no parent; either way the
// destructor deletes it, and the QPointer turns that into deleting null if the form is already
// gone.
TOpenDirDialog::TOpenDirDialog(QObject *parent, int dialogType)
    : QObject(parent), m_form(new TDirOpenForm(qobject_cast<QWidget *>(parent), dialogType))
{
}

TOpenDirDialog::~TOpenDirDialog() { delete m_form.data(); }

void TOpenDirDialog::setCaption(const QString &caption)
{
    if (!caption.isEmpty())
        m_form->setWindowTitle(caption);
}

bool TOpenDirDialog::Execute()
{
    // Where the caller asks, else where the user chose last, else the home folder.
    QString start = m_initial;
    if (!QFileInfo(start).isDir())
        start = ReadSetting(SettingName::LastFolder);
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    m_form->selectDirectory(start);
    m_form->Edit1->setFocus();
    // A cancelled window and an accepted but empty path both return false and leave the LastFolder
    // setting untouched.
    if (ExecModal(m_form) != QDialog::Accepted || m_form->TypedDirectory().isEmpty())
        return false;
    WriteSetting(SettingName::LastFolder, m_form->TypedDirectory());
    return true;
}

QString TOpenDirDialog::Directory() const
{
    QString directory = m_form->TypedDirectory();
    // Example: /data/backup becomes /data/backup/ where the separator is /; a result already
    // ending in one, such as the root, is left alone.
    if (!directory.endsWith(QDir::separator()))
        directory += QDir::separator();
    return directory;
}
