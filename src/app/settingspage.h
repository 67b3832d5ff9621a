#pragma once

#include <QLineEdit> // complete, so the directory signal's argument is a known meta type
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
struct TMailParams;

// The parameters page: mail, signature and IMFX folder settings. It edits copies of the
// settings; ApplySettingsPage puts them into memory, the file is written at shutdown.
class TSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsPage(QWidget* parent = nullptr);

    // Copies MailParams and ImfxFilesDir into the controls, and back.
    void FillSettingsPage();
    void ApplySettingsPage();

    // Sets every caption in the interface language.
    void retranslate();

    // Ribbon buttons of the main window: keep the edits, or drop them.
    void btnSaveParamsClick();
    void btnCancelParamsClick();

    // Folder selection (parent, title, start folder) → chosen folder or empty; tests replace
    // it so no dialog blocks. An empty function restores the real dialog.
    using TFolderPicker =
        std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
    static void setFolderPicker(TFolderPicker picker);

    QGroupBox* OutGroupBox;
    QLabel* cbSendToDir;
    QLineEdit* edIMFXpath;
    QToolButton* btnIMFXpath;
    QLabel* cbSendBySmtp;
    QLabel* lbSmtpServer;
    QLineEdit* edSmtpServer;
    QLineEdit* edSmtpPort;
    QLabel* lbSmtpMail;
    QLineEdit* edSmtpMail;
    QLabel* lbSmtpUser;
    QLineEdit* edSmtpUser;
    QLineEdit* edSmtpPassword;
    QCheckBox* cbAuthenticate;
    QCheckBox* cbSSLsmtp;
    QPushButton* btnSMTPTest;
    QLabel* lbDuaneCode;
    QLineEdit* edDuaneCode;
    QToolButton* btnDuaneCode;
    QLabel* lbAddDuaneCode;
    QLineEdit* edAddDuaneCode;
    QToolButton* btnAddDuaneCode;

    QGroupBox* InGroupBox;
    QLabel* rbImportFromEmail;
    QCheckBox* cbReadMail;
    QCheckBox* cbReadPOP3;
    QComboBox* cmbProtokol;
    QLabel* lblPOP3Name;
    QLineEdit* edPOP3server;
    QLineEdit* edPOP3port;
    QLabel* lblPOP3user;
    QLineEdit* edPOP3user;
    QLineEdit* edPOP3pswd;
    QCheckBox* cbSSLpop3;
    QCheckBox* cbForceRead;
    QCheckBox* cbNotifyOnSuccess;
    QCheckBox* cbRemoveOnSuccess;
    QPushButton* btnPOP3test;

    QGroupBox* EDSGroupBox;
    QLabel* lblEDSDir;
    QLineEdit* edEDSpath;
    QToolButton* btnEDSpath;
    QPushButton* btnRunEDSDialog;

    // The customs web service: each value replaces that of the configuration file in force.
    QGroupBox* WebGroupBox;
    QLabel* lblWebEndpoint;
    QLineEdit* edWebEndpoint;
    QLabel* lblWebNamespace;
    QLineEdit* edWebNamespace;
    QLabel* lblWebKeyFile;
    QLineEdit* edWebKeyFile;
    QLabel* lblWebIV;
    QLineEdit* edWebIV;
    QLabel* lblWebKeyID;
    QLineEdit* edWebKeyID;

Q_SIGNALS:
    void saveRequested();
    void cancelRequested();
    // The incoming and outgoing server tests have shown their results.
    void incomingTestFinished(bool ok);
    void smtpTestFinished(bool ok);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createOutgoing();
    void createIncoming();
    void createSignature();
    void createWebService();
    void fillWebService();
    void applyWebService();
    void retranslateWebService();
    void nameControls();
    void connectHandlers();
    QAction* addErrorIcon(QLineEdit* edit);
    // The secure-connection boxes: unticking one asks first; the page says so while one is
    // off.
    QLabel* createTlsGuard();
    void retranslateTlsGuard();
    void secureBoxClicked(QCheckBox* box, bool checked);
    void showTlsWarning();

    void cbReadMailClick(QCheckBox* clicked);
    // The mail parameters with the boxes' values put in, as a test and the save use them.
    void boxesInto(TMailParams& params) const;
    // Test the incoming server, and send the test message, with the page's values (made into
    // a connection by the same functions the real receiving and sending use), beside the
    // window, and tell how it went.
    void btnPOP3testClick();
    void btnSMTPTestClick();
    // Directory 700 (offices valid today) for the office box, 800 (the subdivisions of the
    // office in that box) for the additional code.
    void openCustomsPicker(int dirId);
    void edPathPropertiesButtonClick(QLineEdit* edit);
    void EditPropertiesValidate();
    void EMailPropertiesValidate(QLineEdit* edit);
    void clearErrorIcons();
    bool moveFocus(QWidget* from, bool forward);

    QLabel* lblTlsOff = nullptr;
    QAction* FSmtpPortError;
    QAction* FSmtpMailError;
    QAction* FPOP3userError;
    QList<QWidget*> FFocusOrder;
};
