#pragma once
// The folder chooser used wherever the user picks a backup or copy location.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

class TDirOpenForm : public QDialog {
    Q_OBJECT
public:
    // dialogType 0: "选择要保存的目录", 1: "选择要存放的目录".
    explicit TDirOpenForm(QWidget *parent = nullptr, int dialogType = 0);

    // Shows path in the tree (and its drive in the drive list) and copies it into Edit1.
    void selectDirectory(const QString &path);
    // The folder in Edit1, chosen in the tree or typed: cleaned, a pasted file:// address or a
    // leading "~" read as a path; empty when nothing is there.
    QString TypedDirectory() const;

    QComboBox *DriveComboBox1;
    QTreeView *DirectoryListBox1;
    QLineEdit *Edit1;
    QToolButton *SpeedButton1;
    QPushButton *button_ok;
    QPushButton *button_close;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void driveChanged(int index);
    void goUp();
    void confirm();
    void showCurrent();
    void followTyped();

    QFileSystemModel *m_model;
};

class TOpenDirDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDirDialog(QObject *parent = nullptr, int dialogType = 0);
    ~TOpenDirDialog() override;

    // Window title; empty keeps the standard one.
    void setCaption(const QString &caption);
    // The folder selected when the window opens; without one (or when it is gone) the folder
    // chosen last, else the home folder.
    void setInitialDirectory(const QString &path) { m_initial = path; }

    // Shows the window modally; true when the user confirmed a directory.
    bool Execute();
    // The chosen directory, cleaned, with a trailing separator.
    QString Directory() const;

    TDirOpenForm *form() const { return m_form; }

private:
    QPointer<TDirOpenForm> m_form;
    QString m_initial;
};
