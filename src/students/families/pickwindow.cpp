/*
 * Builds the list, name order options, count line and header that the family pick windows have in
 * common, and tells which list item is chosen. MakePickParts gives the caller the widgets and the
 * layout, to which the caller adds its own buttons.
 */
#include "pickwindow.h"

#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/labels.h"
#include "platform/ui/simplecombo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace families {

PickParts MakePickParts(QWidget *window, const QString &heading, const QString &prompt)
{
    // PickParts has no default values, so a pointer added to it must also be set here before the
    // return.
    PickParts p;
    p.Image1 = core::NewLogoLabel(window);
    p.Label2 = ui::headingLabel(heading, window);
    p.Label2->setObjectName(QStringLiteral("Label2"));
    p.cbo = new ui::SimpleCombo(window);
    p.cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({p.cbo});
    p.Label5 = ui::boxLabel(prompt, p.cbo, window);
    p.Label5->setObjectName(QStringLiteral("Label5"));
    p.optLF = new QRadioButton(QStringLiteral("Smith, John"), window);
    p.optLF->setObjectName(QStringLiteral("optLF"));
    // Radio buttons with the same parent exclude each other: checking optFL clears this one.
    p.optLF->setChecked(true);
    p.optFL = new QRadioButton(QStringLiteral("John Smith"), window);
    p.optFL->setObjectName(QStringLiteral("optFL"));
    p.lblStatus = new QLabel(QStringLiteral("Searching"), window);
    p.lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *header = new QHBoxLayout;
    header->addWidget(p.Image1);
    header->addWidget(p.Label2, 1);
    auto *order = new QHBoxLayout;
    order->addWidget(p.optLF);
    order->addWidget(p.optFL);
    order->addStretch(1);
    // Constructing the layout with the window installs it there, so the window must not have a
    // layout yet.
    p.layout = new QVBoxLayout(window);
    p.layout->addLayout(header);
    p.layout->addWidget(p.Label5);
    p.layout->addWidget(p.cbo, 1);
    p.layout->addLayout(order);
    p.layout->addWidget(p.lblStatus);
    return p;
}

int ChosenItem(const ui::SimpleCombo *cbo)
{
    return cbo->chosenIndex();
}

QString ChosenItemText(const ui::SimpleCombo *cbo)
{
    // Going through ChosenItem keeps text and index in agreement; -1 gives an empty text without
    // asking the list.
    const int index = ChosenItem(cbo);
    return index < 0 ? QString() : cbo->list(index);
}

} // namespace families
