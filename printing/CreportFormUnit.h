#pragma once
// "报表设置": the template designer. The grid editor in the middle, the fields that placeholders
// may name on the left, the commands in the menu and the tool bar.
#include "printing/PrintTablesLogic.h"
#include "printing/ReportTemplateLogic.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QScrollArea;
class QSpinBox;
class QToolBar;
class TReportControl;

class TCreportForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreportForm(const TPrintRequest &request, QWidget *owner = nullptr);

    QMenuBar *MainMenu;
    QToolBar *ToolBar;
    QToolBar *CellBar;
    TReportControl *ReportControl;
    QListWidget *MasterFields; // captions offered as "{caption}"
    QListWidget *DetailFields; // captions offered as "[caption]"
    QComboBox *FontName;
    QSpinBox *FontSize;
    QComboBox *FormatBox;
    QComboBox *CellKind; // a text cell, or a barcode of its text
    QLineEdit *CellText;
    QSpinBox *CellWidth;
    QSpinBox *LineHeight;

    // Opens a template of the register from the storage; false after its message.
    bool OpenTemplate(const TPrintTemplateRow &row);
    // Opens a template file; false after its message.
    bool LoadFile(const QString &path);
    QString PrintId() const { return m_id; }
    QString Title() const { return m_title; }
    bool IsModified() const { return m_modified; }
    // The action of a command by its object name, for the tool bar and for tests.
    QAction *Action(const QString &name) const;

    // 文件
    void OpenClick();
    void CloseClick();
    void SaveClick();
    void SaveAsClick();
    void PropertiesClick();
    // 表格
    void NewTableClick();
    void InsertLineClick();
    void AddLineClick();
    void DeleteLineClick();
    void InsertCellClick();
    void AddCellClick();
    void DeleteCellClick();
    void MergeCellsClick();
    void SplitVerticalClick();
    void SplitCellClick();
    void BorderClick();
    void DiagonalClick();
    void FontClick();
    // "前景色" (text) and "背景色".
    void ColorClick(bool text);
    // tool bar
    void PrintClick();
    void PreviewClick();
    void FillPictureClick();
    void ClearPictureClick();
    void AlignClick(bool horizontal, int align);
    void ZoomClick(double factor);
    void FitClick();
    void FieldDoubleClick(QListWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, void (TCreportForm::*handler)());
    void buildMenu();
    void buildToolBar();
    void fillFieldLists();
    // After a command changed the template.
    void edited(bool changed);
    void showCurrentCell();
    // Runs change on the selected cells; false without a selection.
    bool applyToSelection(const std::function<void(TReportCell &)> &change);
    // Asks whether a changed template is saved first; false when the user stays.
    bool confirmDiscard();
    bool loadStream(const QByteArray &bytes);
    bool saveToSystem(const QString &title);
    bool saveToFile(const QString &path);
    void runReport(bool print);
    void updateCaption();

    TPrintRequest m_request;
    QString m_type;
    QString m_id;
    QString m_title;
    QString m_file;
    bool m_modified = false;
    bool m_showing = false; // the cell boxes are being filled from the current cell
    QScrollArea *m_scroll;
};
