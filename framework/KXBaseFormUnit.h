#pragma once
// The roots of every data window: TKXChildForm (what a window with a TKXChild shares: the close
// guard, function keys, rights and query set-up when shown) and TKXBaseForm (a data window that
// is freed when it closes). The record commands every base window's buttons run are here too.
#include "controls/KXDataSourceUnit.h"
#include "data/KXQueryTypes.h"
#include "framework/KXRightUnit.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QPushButton;
class TKXChild;
class TKXSetForm;

// Function keys of one window (the window sees them before its controls): each presses its
// button, a QAbstractButton or a QAction, when that is enabled and visible.
class TKXKeyPreview : public QObject {
    Q_OBJECT
public:
    explicit TKXKeyPreview(QWidget *window);
    ~TKXKeyPreview() override;
    void Bind(int key, QObject *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QHash<int, QPointer<QObject>> m_keys;
};

// The record commands behind the base windows' buttons; each does nothing on a closed query.
namespace RecordCommand {
// refreshDate: WorkDate is renewed first (the day may have changed while the window was open).
void Add(TKXQuery *query, bool refreshDate);
// Nothing on an empty query.
void Edit(TKXQuery *query, bool refreshDate);
void Delete(TKXQuery *query);
// focusFirst takes the focus first, so that the control being typed in hands over its text.
void Save(TKXQuery *query, QWidget *focusFirst);
void Cancel(TKXQuery *query);
// First and last: "没有数据记录" on an empty query unless silent.
void First(TKXQuery *query, bool silent);
void Last(TKXQuery *query, bool silent);
// "已到第一个纪录" / "已到最后一个纪录" at the ends ("没有数据记录" on an empty query unless
// emptySilent).
void Prior(TKXQuery *query, bool emptySilent);
void Next(TKXQuery *query, bool emptySilent);
} // namespace RecordCommand

// The handlers behind the record buttons every base window shares (edit, delete, save, cancel),
// overridable in one place. A window names the query they act on, what takes the focus before a
// save (so the control being typed in hands over its text) and whether add and edit renew WorkDate.
class TKXRecordCommands {
public:
    virtual ~TKXRecordCommands() = default;
    virtual void button_editClick();
    virtual void button_deleteClick();
    virtual void button_saveClick();
    virtual void button_cancelClick();

protected:
    virtual TKXQuery *CommandQuery() const = 0;
    virtual QWidget *CommandFocusFirst() const = 0;
    // What each window's own add handler runs.
    void CommandAdd();
    bool CommandRefreshesDate = true;
};

// Runs open with button disabled, and enables the button again however open ends.
void WhileDisabled(QWidget *button, const std::function<void()> &open);

class TKXChildForm : public QDialog {
    Q_OBJECT
public:
    TKXChild *KXChild;
    TKXKeyPreview *KeyPreview;

    // Rights key: (group, program) of the rights catalogue; empty for windows without rights.
    QString RightGroup;
    QString RightProgram;
    void SetRightsKey(const QString &group, const QString &program);
    bool HasRightsKey() const { return !RightGroup.isEmpty() || !RightProgram.isEmpty(); }
    // Rights handed over by the window that opens this one, used instead of a rights key.
    void SetGivenRights(const TRightSet &rights);
    // Read when the window is shown; every right when the window has no rights key.
    TRightSet Rights;

    // Closes through the close guards; result is what the caller's ExecModal returns.
    bool CloseWith(int result);

protected:
    explicit TKXChildForm(QWidget *owner);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes through the guards as well.
    void reject() override;
    // Enter never presses a default button: it moves between the inputs (TKXChild).
    void keyPressEvent(QKeyEvent *event) override;

    // The window's own close handler, asked after the window manager's guard.
    virtual bool FormCloseQuery() { return true; }
    // Rights, queries and data sources at show.
    void SetUpData();
    // A push button at the end of panel's layout, pressed by key (0: none) and never by Enter.
    QPushButton *NewPushButton(QWidget *panel, const char *name, const QString &caption, int key);
    // The same, running click when pressed.
    QPushButton *NewCommandButton(QWidget *panel, const char *name, const QString &caption, int key,
                                  std::function<void()> click);
    // The button panel at the foot of layout, its buttons laid out by buttons (taken over).
    QWidget *NewButtonPanel(QLayout *layout, QLayout *buttons);
    // The pop-up list window keeps its queries' database name and day stamp.
    bool KeepQueryDatabase = false;

private:
    std::optional<TRightSet> m_givenRights;
};

class TKXBaseForm : public TKXChildForm {
    Q_OBJECT
public:
    explicit TKXBaseForm(QWidget *owner = nullptr);

    TKXSetForm *KXSetForm;
    bool Confirmed = false;

protected:
    void showEvent(QShowEvent *event) override;
};
