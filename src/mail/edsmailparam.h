#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What the sending dialog asks for.
struct TEDSMailParamValues
{
    QString senderAddress;
    QString duaneCode;    // customs office
    QString addDuaneCode; // additional code (customs subdivision)
    bool useSoap = false;
};

// The sending parameters asked before a certificate goes to customs. A box that fails its
// rule shows an error icon but OK stays available; only the result rule decides.
class TEDSMailParam : public QDialog
{
    Q_OBJECT

public:
    TEDSMailParam(const TEDSMailParamValues& values, bool showWebOption, QWidget* parent);

    TEDSMailParamValues values() const;

    // Confirmed with OK, a sender or the web option, and an additional code.
    static bool ResultAccepted(const TEDSMailParamValues& values);
    // Shows the dialog; true when confirmed and accepted, with the edited values.
    static bool Execute(QWidget* parent, TEDSMailParamValues& values, bool showWebOption);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls(bool showWebOption);
    void retranslate();
    bool boxAccepted(const QLineEdit* box) const;
    void validate(QLineEdit* box);
    void validateAll();
    void openPicker(int dirId);

    QLabel* lbEmailAddr;
    QLabel* lbDuaneMaster;
    QLabel* lbDuaneSlave;
    QLineEdit* edEmailAddr;
    QLineEdit* edDuaneMaster;
    QLineEdit* edDuaneSlave;
    QToolButton* btnDuaneMaster;
    QToolButton* btnDuaneSlave;
    QCheckBox* cbUseSoap;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QList<QWidget*> FFocusOrder;
};
