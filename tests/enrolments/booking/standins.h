/*
 * Test forms that take the calls booking code makes on other windows and note them as plain text a
 * test can compare. The constructors give the forms their object names, and the invokable members
 * can be called by name through Qt's meta-object, so a caller needs no more than a QObject. Calls
 * go in order into a string list: the recorder and the class view hold their own, while the
 * details form writes to a list the test passes in. Child widgets are parented to their form,
 * which deletes them.
 */
#pragma once

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <ostream>

// Readable failures of comparisons of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Stand-ins for the windows the booking window and the quick launch open by name;
// each records the members called on it with their arguments.
class BookingCallRecorder : public ui::Form
{
    Q_OBJECT
public:
    explicit BookingCallRecorder(const QString &name)
    {
        setObjectName(name);
        cbo = new QComboBox(this);
        cbo->setObjectName(QStringLiteral("cbo"));
        cbo->setEditable(true);
    }
    // A student or family record.
    Q_INVOKABLE void LoadUp(qint32 id, QObject *xf, const QString &userId)
    {
        // The brackets keep an empty user id visible: id 7 with no user gives "LoadUp 7 []".
        calls << QStringLiteral("LoadUp %1 [%2]").arg(id).arg(userId);
        // The cast gives null when xf is null or is not a ui::Form, and requester then drops the
        // form of an earlier call.
        requester = qobject_cast<ui::Form *>(xf);
    }
    Q_INVOKABLE void Init(qint32 bookingId) { calls << QStringLiteral("Init %1").arg(bookingId); }
    Q_INVOKABLE void AddToList(const QString &text) { calls << QStringLiteral("AddToList ") + text; }
    Q_INVOKABLE void FillPage(const QString &owing, const QString &klass, const QString &dates,
                              const QString &instructor, const QString &name,
                              const QString &status, qint32 bkid, const QString &program,
                              const QString &poolArea)
    {
        // Values are joined in parameter order and an empty one keeps its place between the bars,
        // so a swapped argument changes the text.
        calls << QStringList{owing, klass, dates, instructor, name, status, QString::number(bkid),
                             program, poolArea}
                     .join(QLatin1Char('|'));
    }
    Q_INVOKABLE void LoadForm(qint32 studentId)
    {
        calls << QStringLiteral("LoadForm %1").arg(studentId);
    }
    QStringList calls;
    ui::Form *requester = nullptr;
    QComboBox *cbo;
};

// The authorisation window.
class BookingPasswordStandIn : public BookingCallRecorder
{
    Q_OBJECT
public:
    BookingPasswordStandIn()
        : BookingCallRecorder(QStringLiteral("frmPassword"))
    {}
    // In C++ this hides the base's LoadUp, whose parameters differ; the meta-object lists both,
    // and a call by name is matched by its argument types.
    Q_INVOKABLE void LoadUp(ui::Form *xf, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("LoadUp %1 %2").arg(mode, extra);
        requester = xf;
    }
};

// A class view with the boxes the slip reads.
class BookingClassView : public ui::Form
{
    Q_OBJECT
    Q_PROPERTY(QString ViewClassMode MEMBER viewClassMode)
public:
    explicit BookingClassView(const QString &classIdText = QString())
    {
        setObjectName(QStringLiteral("frmViewClass"));
        auto box = [this](int index, const QString &text) {
            txtField.add(index, new QLineEdit(text, this));
        };
        box(0, classIdText);
        box(5, QStringLiteral("04:30 PM"));
        box(8, QStringLiteral("02-Feb-2026"));
        box(9, QStringLiteral("06-Apr-2026"));
        auto combo = [this](int index, const QString &text) {
            // The first item added to an empty combo box becomes current, so currentText() gives
            // this text with no selection made.
            auto *c = cboField.add(index, new QComboBox(this));
            c->addItem(text);
        };
        combo(4, QStringLiteral("Monday"));
        combo(1, QStringLiteral("Level 1"));
        txtInstructor = new QLineEdit(QStringLiteral("Kim Park"), this);
        txtInstructor->setObjectName(QStringLiteral("txtInstructor"));
        txtProgram = new QLineEdit(QStringLiteral("Term 1"), this);
        txtProgram->setObjectName(QStringLiteral("txtProgram"));
    }
    Q_INVOKABLE void Load_Students() { calls << QStringLiteral("Load_Students"); }
    Q_INVOKABLE void Load_Waitlist() { calls << QStringLiteral("Load_Waitlist"); }
    Q_INVOKABLE void LoadOps(qint32 classId, bool oneOff)
    {
        // The flag is written as 1 or 0 and the mode is the one held at the time of the call:
        // class 12, true and no mode give "LoadOps 12 1 " with a space at the end.
        calls << QStringLiteral("LoadOps %1 %2 %3").arg(classId).arg(oneOff).arg(viewClassMode);
    }
    ui::ControlArray<QLineEdit> txtField{QStringLiteral("txtField")};
    ui::ControlArray<QComboBox> cboField{QStringLiteral("cboField")};
    QLineEdit *txtInstructor, *txtProgram;
    QString viewClassMode;
    QStringList calls;
};

// The receipt summary's boxes.
class BookingSummaryStandIn : public ui::Form
{
    Q_OBJECT
public:
    BookingSummaryStandIn()
    {
        setObjectName(QStringLiteral("frmReceiptSummary"));
        for (int i = 0; i <= 17; ++i)
            txtField.add(i, new QLineEdit(this));
        auto *net = new QLineEdit(this);
        net->setObjectName(QStringLiteral("txtDiscNet"));
    }
    ui::ControlArray<QLineEdit> txtField{QStringLiteral("txtField")};
};

// The details form: counts its prints in a list shared by the test.
class BookingDetailsFormStandIn : public ui::Form
{
    Q_OBJECT
public:
    // The list must outlive the form, which keeps the bare pointer. A form opened and printed once
    // leaves "made", "printed"; a second "made" shows that another was built.
    explicit BookingDetailsFormStandIn(QStringList *log)
        : m_log(log)
    {
        setObjectName(QStringLiteral("frmRptDetailsForm"));
        for (const char *name :
             {"txtID", "txtGivenName", "txtFamilyName", "txtDOB", "txtParentName", "txtHomePh",
              "txtWorkPh", "txtMobilePh", "txtEmail", "txtMedicalNotes", "Text1", "txtAddress",
              "txtDate"})
            (new QLineEdit(this))->setObjectName(QString::fromLatin1(name));
        *m_log << QStringLiteral("made");
    }
    Q_INVOKABLE void Command1_Click() { *m_log << QStringLiteral("printed"); }

private:
    QStringList *m_log;
};
