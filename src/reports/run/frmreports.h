#pragma once

#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace ui {
class Tree;
}

// "Report Selection": the report centre. A tree of report groups and reports, the
// description of the report chosen and the buttons that open it or export it. A
// report whose generator (or window) is not there is shown disabled.
class frmReports : public ui::Form
{
    Q_OBJECT
public:
    frmReports();

    QLabel *Label2;
    ui::Tree *tree;
    QLabel *Label1;
    QLabel *lblDetails;
    QPushButton *cmdView;
    QPushButton *cmdExport;

    // Builds the tree: the groups and their reports, "Client Data & Statistics"
    // expanded, "Class Lists" chosen.
    Q_INVOKABLE void Load_Nodes();

    void tree_NodeClick(QTreeWidgetItem *node);
    // Opens the chosen report as its title asks: its options window, a run at once, or
    // the dropouts or duplicate names window.
    void tree_DblClick();
    void cmdView_Click();
    void cmdExport_Click();

protected:
    void onLoad() override;

private:
    static bool isGroup(const QTreeWidgetItem *node);
    void showWindowOrAsk(const QString &window, int right, const QString &operation);
};
