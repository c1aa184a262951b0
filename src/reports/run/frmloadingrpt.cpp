#include "frmloadingrpt.h"

#include "core/pictures.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmLoadingRpt::frmLoadingRpt()
    : Image1(QStringLiteral("Image1"))
{
    setMdiChild(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setCaption(QStringLiteral("Won't Be A Moment..."));
    m_pictures = new core::pictures::WaitingPictures(Image1, this);
    Label1 = new QLabel(QStringLiteral("Generating Report... Please Wait..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // A screen reader reads the label's text as its name (it changes as the work goes on),
    // the bar and Stop by their names, each with what it is for.
    Label1->setAccessibleDescription(QStringLiteral("What is being done"));
    // A run that lets the program answer while its page is written moves it.
    prg = new QProgressBar(this);
    prg->setObjectName(QStringLiteral("prg"));
    prg->setRange(0, 100);
    prg->setValue(0);
    prg->setTextVisible(false);
    prg->setAccessibleName(QStringLiteral("Progress"));
    prg->setAccessibleDescription(QStringLiteral("How much of the work is done"));
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setAccessibleDescription(QStringLiteral("Stops the work and closes this window"));
    cmdStop->hide();
    connect(cmdStop, &QPushButton::clicked, this, [this] { unload(ui::CloseReason::ControlMenu); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_pictures, 0, Qt::AlignHCenter);
    layout->addWidget(Label1);
    layout->addWidget(prg);
    layout->addWidget(cmdStop, 0, Qt::AlignHCenter);
    resize(260, 160);
}

void frmLoadingRpt::onLoad()
{
    m_pictures->showOneAtRandom();
}

int frmLoadingRpt::shownPicture() const
{
    return m_pictures->shown();
}
