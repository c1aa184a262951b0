#include "frmdeclaration.h"

#include "core/declaration.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmDeclaration::frmDeclaration()
{
    setObjectName(QStringLiteral("frmDeclaration"));
    setCaption(QStringLiteral("Declaration"));
    Image1 = core::NewLogoLabel(this);
    auto *heading = ui::headingLabel(QStringLiteral("Modify the Declaration"), this);
    auto *explanation = ui::wrappedLabel(
        QStringLiteral("The following declaration will appear on the bottom of all Details and "
                       "Declaration forms printed using Ovix."),
        this);
    auto *caption = new QLabel(QStringLiteral("Declaration"), this);
    txtDeclaration = new QPlainTextEdit(this);
    txtDeclaration->setObjectName(QStringLiteral("txtDeclaration"));
    caption->setBuddy(txtDeclaration);
    Command1 = ui::namedButton(QStringLiteral("OK"), QStringLiteral("Command1"), this);
    Command3 = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("Command3"), this);

    auto *top = new QHBoxLayout;
    auto *words = new QVBoxLayout;
    words->addWidget(heading);
    words->addWidget(explanation);
    words->addStretch(1);
    top->addLayout(words, 1);
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(caption);
    all->addWidget(txtDeclaration, 1);
    all->addLayout(buttons);
    resize(520, 380);
    // Cancel throws the typed declaration away: Escape does not press it.
    setCancelByCaption(false);
    connect(Command1, &QPushButton::clicked, this, &frmDeclaration::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmDeclaration::Command3_Click);
}

void frmDeclaration::onLoad()
{
    m_loaded = Module2::LoadDeclarationText();
    txtDeclaration->setPlainText(m_loaded);
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

bool frmDeclaration::isChanged() const
{
    QString loaded = m_loaded;
    loaded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return txtDeclaration->toPlainText() != loaded;
}

void frmDeclaration::Command1_Click()
{
    if (!Module2::SaveDeclarationText(txtDeclaration->toPlainText()))
        return; // the text stays to be saved again
    unload(ui::CloseReason::Code);
}

void frmDeclaration::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel || reason == ui::CloseReason::Code || !isChanged())
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to this declaration?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes && !Module2::SaveDeclarationText(txtDeclaration->toPlainText()))
        cancel = true; // the text stays to be saved again
}

void frmDeclaration::Command3_Click()
{
    unload(ui::CloseReason::Code);
}
