/*
 * Fills a tree with report groups and their reports, then shows the description of the node chosen
 * and sets the View and Export buttons to suit it. Loading the window builds the tree; from then
 * on clicks and moves of the current node go to tree_NodeClick, which changes only the display.
 * Double clicks and the View button meet in tree_DblClick, which turns the title into a run at
 * once, an options window or a window behind a permission. The node's text is the key for all
 * these lookups, so it must stay the exact report title.
 */
#include "frmreports.h"

#include "access/permissions.h"
#include "core/workingwindow.h"
#include "frmreportopt.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reportcatalogue.h"
#include "reporttree.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString GroupIcon = QStringLiteral(":/shell/icons/printer.png");
const QString ReportIcon = QStringLiteral(":/shell/icons/report.png");
} // namespace

frmReports::frmReports()
{
    setCaption(QStringLiteral("Report Selection"));
    Label2 = ui::sectionLabel(QStringLiteral("Report Selection"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    tree = new ui::Tree(this);
    tree->setObjectName(QStringLiteral("tree"));
    Label1 = ui::sectionLabel(QStringLiteral("Report Information"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblDetails = ui::wrappedLabel(reports::ReportCentreWelcome, this);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    // Plain text keeps the label from reading a description as markup and keeps the line breaks
    // set in tree_NodeClick.
    lblDetails->setTextFormat(Qt::PlainText);
    lblDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmdView = ui::namedButton(QStringLiteral("View Report"), QStringLiteral("cmdView"), this);
    cmdExport = ui::namedButton(QStringLiteral("Export"), QStringLiteral("cmdExport"), this);
    cmdView->hide();
    cmdExport->hide();

    auto *left = new QVBoxLayout;
    left->addWidget(Label2);
    left->addWidget(tree, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdView);
    auto *right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addWidget(lblDetails, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    resize(640, 440);

    // This signal covers moves by keyboard, while itemClicked below also covers a click on the
    // node that is already current, such as the first group after loading. One click may run the
    // handler twice, which is harmless because it sets everything afresh from the node.
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { tree_NodeClick(node); });
    connect(tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { tree_NodeClick(node); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { tree_DblClick(); });
    connect(cmdView, &QPushButton::clicked, this, &frmReports::cmdView_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmReports::cmdExport_Click);
}

void frmReports::onLoad()
{
    core::PlaceOnMainWindow(this);
    Load_Nodes();
}

void frmReports::Load_Nodes()
{
    // With signals blocked, neither clearing the tree nor choosing the first group runs
    // tree_NodeClick. The earlier state is kept and put back at the end, so a caller's own block
    // survives.
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    const QIcon group(GroupIcon);
    const QIcon report(ReportIcon);
    for (const reports::ReportTreeGroup &g : reports::ReportTreeGroups()) {
        tree->addNode(QString(), g.key, g.title)->setIcon(0, group);
        for (const QString &title : g.reports) {
            // Reports get an empty key and groups a filled one; isGroup tells them apart by this
            // alone.
            QTreeWidgetItem *node = tree->addNode(g.key, QString(), title);
            node->setIcon(0, report);
            // Availability is read as the tree is built, so a report registered later stays
            // disabled until Load_Nodes runs again.
            if (!reports::IsTreeReportAvailable(title))
                node->setFlags(node->flags() & ~Qt::ItemIsEnabled);
        }
    }
    // The group list must keep the key "CW", since the node found is used without a test.
    tree->node(QStringLiteral("CW"))->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->blockSignals(blocked);
}

bool frmReports::isGroup(const QTreeWidgetItem *node)
{
    return node && !ui::Tree::key(node).isEmpty();
}

void frmReports::tree_NodeClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Start from View shown and Export hidden, so nothing is left over from the previous node; the
    // steps below only correct this.
    cmdView->show();
    cmdExport->hide();
    const QString title = node->text(0);
    const QString description = isGroup(node) ? QString() : reports::ReportDescription(title);
    // The descriptions break their lines with carriage returns.
    lblDetails->setText(QString(description).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    if (!isGroup(node) && reports::ReportExportTitles().contains(title)) {
        cmdExport->setText(QStringLiteral("Export to Excel"));
        cmdExport->setEnabled(reports::IsReportExportAvailable(title));
        cmdExport->show();
    }
    // Groups always come here with an empty description and so show the welcome text. A report
    // without a description loses its View button too, but keeps Export if it has one.
    if (description.isEmpty()) {
        lblDetails->setText(reports::ReportCentreWelcome);
        cmdView->hide();
    }
    // View runs the report (or opens its window); a node led only by its export has
    // nothing to view.
    const reports::ReportTreeAction action = reports::ReportTreeActionOf(title);
    // These two titles open windows of their own and need no generator, so the tree's availability
    // test answers for them instead of the generator's.
    const bool opensWindow = action == reports::ReportTreeAction::Dropouts ||
                             action == reports::ReportTreeAction::Duplicates;
    cmdView->setEnabled(opensWindow ? reports::IsTreeReportAvailable(title)
                                    : reports::IsReportAvailable(title));
}

void frmReports::tree_DblClick()
{
    QTreeWidgetItem *node = tree->currentItem();
    // The View button also leads here, so the enabled flag is tested again rather than left to the
    // tree.
    if (!node || isGroup(node) || !(node->flags() & Qt::ItemIsEnabled))
        return;
    const QString title = node->text(0);
    using reports::ReportTreeAction;
    switch (reports::ReportTreeActionOf(title)) {
    case ReportTreeAction::Dropouts:
        showWindowOrAsk(QStringLiteral("frmDropouts"), 35, QStringLiteral("Dropouts"));
        return;
    case ReportTreeAction::Duplicates:
        showWindowOrAsk(QStringLiteral("frmDuplicates"), 36, QStringLiteral("Duplicates"));
        return;
    case ReportTreeAction::AtOnce:
        ui::Forms::create<frmReportOpt>()->LoadStraightAway(title);
        return;
    case ReportTreeAction::DateOptions:
    case ReportTreeAction::FamilyOptions:
    case ReportTreeAction::ClassOptions: {
        auto *options = ui::Forms::create<frmReportOpt>();
        const ReportTreeAction action = reports::ReportTreeActionOf(title);
        // The action becomes the two layout flags: DateOptions gives true and false, FamilyOptions
        // false and true, ClassOptions false for both. The layout is done before the window is
        // shown.
        options->LoadReport(title, action == ReportTreeAction::DateOptions,
                            action == ReportTreeAction::FamilyOptions, false);
        options->showForm();
        return;
    }
    }
}

void frmReports::cmdView_Click()
{
    tree_DblClick();
}

void frmReports::cmdExport_Click()
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || isGroup(node))
        return;
    const QString title = node->text(0);
    auto *options = ui::Forms::create<frmReportOpt>();
    // The payment export needs a date range, so its options window is shown with the export
    // button; the other export title runs without showing one.
    if (title != QLatin1String("Payment List")) {
        options->ExportStraightAway(title);
        return;
    }
    options->LoadReport(title, true, false, true);
    options->showForm();
}

void frmReports::showWindowOrAsk(const QString &window, int right, const QString &operation)
{
    // Only the result 1 opens the window directly; any other result leads to the password window.
    if (Global::CheckCurrentUserPermission(right) == 1) {
        if (ui::Form *f = ui::LoadWindowByName(window))
            f->showForm();
        return;
    }
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // The cast makes the variant hold a ui::Form pointer instead of a frmReports pointer. The
    // operation name goes along to tell the password window what was asked for.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), operation, QString()});
}
