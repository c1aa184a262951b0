/*
 * Offers the families in a list and hands the chosen one to the window that asked for it. The
 * opener gives itself through Load_Up; cmdNext_Click then calls its ChangeFamily by name with the
 * entry's text and key, and unloads this window. The list is read at load and again at later
 * activations, and m_readAtLoad keeps the first show from reading it twice.
 */
#include "frmchangefamily.h"

#include "core/listfillers.h"
#include "core/workingwindow.h"
#include "pickwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/simplecombo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Runs one step and drops whatever it throws, so that a failed step does not stop those after it.
template <class F> void quietStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

frmChangeFamily::frmChangeFamily()
{
    setObjectName(QStringLiteral("frmChangeFamily"));
    setCaption(QStringLiteral("Add Student to Family"));
    const families::PickParts p =
        families::MakePickParts(this, QStringLiteral("Add Student to Family"),
                                QStringLiteral("Choose a Family Contact Person from the List"));
    Image1 = p.Image1;
    Label2 = p.Label2;
    Label5 = p.Label5;
    cbo = p.cbo;
    optLF = p.optLF;
    optFL = p.optFL;
    lblStatus = p.lblStatus;
    cmdNext = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdNext"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    p.layout->addLayout(buttons);
    resize(420, 520);

    setDefaultButton(cmdNext);
    setCancelButton(cmdClose);
    // clicked comes from the user's click and not from setChecked, so code can set the order
    // without causing a refill.
    connect(optLF, &QRadioButton::clicked, this, &frmChangeFamily::Load_Students);
    connect(optFL, &QRadioButton::clicked, this, &frmChangeFamily::Load_Students);
    connect(cmdNext, &QPushButton::clicked, this, &frmChangeFamily::cmdNext_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmChangeFamily::cmdClose_Click);
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this,
            &frmChangeFamily::cmdNext_Click);
}

void frmChangeFamily::onLoad()
{
    quietStep([this] { core::PlaceOnMainWindow(this); });
    quietStep([this] { core::ShowClassSearchLogo(Image1); });
    Load_Students();
    m_readAtLoad = true;
}

void frmChangeFamily::onActivate()
{
    // Families added meanwhile appear; what was typed stays. The first activation is the
    // show's, right after the load read the list.
    if (std::exchange(m_readAtLoad, false))
        return;
    const QString typed = cbo->text();
    Load_Students();
    quietStep([&] { cbo->setText(typed); });
}

void frmChangeFamily::Load_Up(QObject *xf)
{
    // m_xf is a QPointer: it turns null when the opener is destroyed, and cmdNext_Click then skips
    // the call.
    m_xf = xf;
}

void frmChangeFamily::Load_Students()
{
    imodGlobalSubs::FillFamilyList(cbo, optFL->isChecked(), lblStatus);
}

void frmChangeFamily::cmdNext_Click()
{
    // The entry chosen (typed exactly, or marked by what was typed) comes with the
    // key it keeps.
    const int index = families::ChosenItem(cbo);
    // With no entry chosen the typed text goes out with key 0.
    const QString chosen = index >= 0 ? cbo->list(index) : cbo->text();
    const qint32 family = index >= 0 ? qint32(cbo->itemData(index)) : 0;
    if (m_xf)
        quietStep([&] { ui::callByName(m_xf, QStringLiteral("ChangeFamily"), {chosen, family}); });
    unload();
}

void frmChangeFamily::cmdClose_Click()
{
    unload();
}
