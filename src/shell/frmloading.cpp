#include "frmloading.h"

#include "core/pictures.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/timer.h"
#include "platform/ui/windowregistry.h"

#include <QLabel>
#include <QVBoxLayout>

frmLoading::frmLoading(QWidget *parent)
    : ui::Form(parent)
    , Image1(QStringLiteral("Image1"))
{
    setMdiChild(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setCaption(QStringLiteral("Ovixian"));
    m_pictures = new core::pictures::WaitingPictures(Image1, this);
    Label1 = new QLabel(QStringLiteral("Loading... Please Wait..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_pictures, 0, Qt::AlignHCenter);
    layout->addWidget(Label1);
    Timer1 = new ui::Timer(this, 300);
    connect(Timer1, &ui::Timer::timer, this, &frmLoading::Timer1_Timer);
    resize(240, 130);
}

void frmLoading::onLoad()
{
    m_pictures->showOneAtRandom();
}

int frmLoading::shownPicture() const
{
    return m_pictures->shown();
}

void frmLoading::Timer1_Timer()
{
    Timer1->setEnabled(false);
    if (ui::Form *search = shell::LoadWindowByName(QStringLiteral("Main")))
        ui::callByName(search, QStringLiteral("CheckBeforeFill"));
    unload();
}
