#pragma once
// "图片显示窗口": one picture, shrunk to the window when it is larger, centred, and moved about
// with the mouse.
#include <QDialog>
#include <QImage>

class QLabel;

class TShowPictureForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowPictureForm(QWidget *owner = nullptr);

    QWidget *Panel1; // the viewing panel
    QLabel *Image1;
    QLabel *Label1;  // transparent, over the panel: receives the mouse

    // Reads the picture with the decoder its title's extension names (a BMP or JPEG picture;
    // any other extension shows nothing). A picture that cannot be read shows its two messages
    // and false: the window is then not shown.
    bool LoadPicture(const QString &path, const QString &title);
    // The picture fitted and centred in the panel as it is now.
    void PlacePicture();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_pressed;   // where the drag began, in the panel
    QPoint m_imageFrom; // where the picture stood then
};
