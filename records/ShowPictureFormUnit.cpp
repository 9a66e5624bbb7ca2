/*
 * Shows one picture in a dialog: Image1 holds it inside Panel1, and the transparent Label1 over
 * the panel catches the mouse through the event filter so the picture can be dragged. LoadPicture
 * decodes the file and places it. A resize places it again only until the first drag, after which
 * m_moved keeps it where it was left.
 */
#include "records/ShowPictureFormUnit.h"

#include "data/KXFun.h"
#include "records/PictureViewLogic.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

TShowPictureForm::TShowPictureForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ShowPictureForm"));
    setWindowTitle(QStringLiteral("图片显示窗口"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // With scaled contents the label draws the picture at whatever size its geometry gets, which
    // is how PlacePicture resizes it.
    Image1->setScaledContents(true);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    // Tracking lets moves without a pressed button reach the filter, so the cursor changes on
    // hover.
    Label1->setMouseTracking(true);
    Label1->installEventFilter(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.9);
}

bool TShowPictureForm::LoadPicture(const QString &path, const QString &title)
{
    const QString suffix = QFileInfo(title).suffix().toUpper();
    const char *format = suffix == u"BMP" ? "BMP" : (suffix == u"JPG" || suffix == u"JPEG") ? "JPEG" : nullptr;
    // Cleared first, so an unknown extension shows an empty picture rather than the last one.
    // Example: title "scan.jpeg" gives "JPEG", while "scan.png" gives no format.
    m_picture = QImage();
    if (format && !m_picture.load(path, format)) {
        ShowInfo(QStringLiteral("图形文件装载过程发生错误"));
        ShowInfo(QStringLiteral("图片文件打开错误"));
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(m_picture));
    PlacePicture();
    return true;
}

void TShowPictureForm::PlacePicture()
{
    // Label1 covers the whole panel and is raised above Image1, so it gets every click.
    Label1->setGeometry(Panel1->rect());
    Label1->raise();
    const QSize size = PictureView::FittedSize(m_picture.size(), Panel1->size());
    Image1->setGeometry(QRect(PictureView::Position(size, Panel1->size()), size));
}

void TShowPictureForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A picture moved by hand stays where it was put.
    if (!m_moved)
        PlacePicture();
}

bool TShowPictureForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Label1)
        return QDialog::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton && Image1->geometry().contains(mouse->position().toPoint())) {
            m_dragging = m_moved = true;
            m_pressed = mouse->position().toPoint();
            m_imageFrom = Image1->pos();
        }
        return true;
    case QEvent::MouseMove: {
        const QPoint at = mouse->position().toPoint();
        if (m_dragging)
            Image1->move(m_imageFrom + at - m_pressed);
        Label1->setCursor(Image1->geometry().contains(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            m_dragging = false;
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
