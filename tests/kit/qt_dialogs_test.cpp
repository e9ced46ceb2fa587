#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <stdlib.h>

#include "harness.h"
#include "kit/qt/qt_dialogs.h"

namespace DuiLib {
namespace {

// Runs `step` on the first modal dialog of type T once it shows (polling the
// nested loop the service runs), for at most two seconds. The watch ends
// with the dialog found or with the returned timer.
template <class T>
QPointer<QTimer> OnModal(std::function<void(T*)> step) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(200);
    QObject::connect(timer, &QTimer::timeout, [timer, step, ticks] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && --*ticks > 0) return;
        timer->stop();
        timer->deleteLater();
        if (dialog) step(dialog);
    });
    timer->start();
    return timer;
}

// Every button set of the message box names its buttons in Chinese.
TEST(QtDialogsTest, MessageBoxButtonsSpeakChinese) {
    kittest::Setup();
    struct Case {
        UINT flags;
        QStringList texts;
        int answer;
    } cases[] = {
        {MB_OK, {"确定"}, IDOK},
        {MB_OKCANCEL, {"确定", "取消"}, IDCANCEL},
        {MB_YESNO, {"是", "否"}, IDNO},
        {MB_RETRYCANCEL, {"重试", "取消"}, IDRETRY},
    };
    QtDialogService service;
    for (const Case& c : cases) {
        QStringList seen;
        OnModal<QMessageBox>(
            [&seen, &c](QMessageBox* box) {
                for (QAbstractButton* b : box->buttons()) seen << b->text();
                QAbstractButton* pick = box->buttons().back();
                for (QAbstractButton* b : box->buttons()) {
                    int role = box->standardButton(b);
                    if ((c.answer == IDCANCEL && role == QMessageBox::Cancel) ||
                        (c.answer == IDNO && role == QMessageBox::No) ||
                        (c.answer == IDRETRY && role == QMessageBox::Retry) ||
                        (c.answer == IDOK && role == QMessageBox::Ok))
                        pick = b;
                }
                pick->click();
            });
        EXPECT_EQ(service.MessageBox(nullptr, "text", "Corvex", c.flags | MB_ICONINFORMATION),
                  c.answer);
        seen.sort();
        QStringList want = c.texts;
        want.sort();
        EXPECT_EQ(seen, want) << c.flags;
    }
}

// Choosing an existing file in the save dialog answers its path without a
// second question (the windows ask their own); the dialog speaks Chinese.
TEST(QtDialogsTest, SaveDialogDoesNotAskAboutAnExistingFile) {
    kittest::Setup();
    // A folder of this run's own: runs side by side never share it.
    std::string templ = (std::filesystem::temp_directory_path() / "corvex_kit_save_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const std::filesystem::path dir = templ;
    auto existing = dir / "exists.csv";
    std::ofstream(existing) << "x";
    bool asked = false;
    QString saveText;
    QPointer<QTimer> questionWatch;
    OnModal<QFileDialog>([&asked, &saveText, &questionWatch](QFileDialog* dialog) {
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            saveText = box->button(QDialogButtonBox::Save)
                           ? box->button(QDialogButtonBox::Save)->text()
                           : box->buttons().value(0)->text();
        questionWatch = OnModal<QMessageBox>([&asked](QMessageBox* question) {
            asked = true;
            question->reject();
        });
        dialog->selectFile("exists.csv");
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) dialog->reject();  // the question held it open
    });
    QtDialogService service;
    FileDialogRequest request;
    request.title = "导出";
    request.initialDir = dir.string();
    request.proposedName = "exists.csv";
    EXPECT_EQ(service.SaveFile(request), existing.string());
    EXPECT_FALSE(asked);
    delete questionWatch.data();  // no question came: the watch must not outlive the test
    // Qt's own Chinese texts (Debian's Qt translations) name the dialog's buttons.
    EXPECT_TRUE(saveText.contains(QString::fromUtf8("保存"))) << saveText.toStdString();
    std::filesystem::remove_all(dir);
}

// A lock takes the screen: every box and dialog that waits for an answer
// gets its cancel, whatever buttons it has, a box over another box too.
TEST(QtDialogsTest, CancelOpenAnswersEveryWaitingDialogWithItsCancel) {
    kittest::Setup();
    QtDialogService service;
    for (UINT flags : {UINT{MB_OK}, UINT{MB_OKCANCEL}, UINT{MB_YESNO}, UINT{MB_YESNOCANCEL | MB_DEFBUTTON2},
                       UINT{MB_RETRYCANCEL}}) {
        OnModal<QMessageBox>([&service](QMessageBox*) { service.CancelOpen(); });
        EXPECT_EQ(service.MessageBox(nullptr, "text", "Corvex", flags), IDCANCEL) << flags;
    }
    int inner = 0;
    OnModal<QMessageBox>([&service, &inner](QMessageBox*) {
        OnModal<QMessageBox>([&service](QMessageBox*) { service.CancelOpen(); });
        inner = service.MessageBox(nullptr, "inner", "Corvex", MB_YESNO);
    });
    EXPECT_EQ(service.MessageBox(nullptr, "outer", "Corvex", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(inner, IDCANCEL);

    OnModal<QFileDialog>([&service](QFileDialog* dialog) {
        dialog->selectFile("chosen.txt");
        service.CancelOpen();
    });
    FileDialogRequest request;
    request.proposedName = "chosen.txt";
    EXPECT_EQ(service.SaveFile(request), "");

    ChoiceRequest choice;
    choice.buttons = {"替换", "跳过", "取消"};
    choice.escapeButton = 2;
    OnModal<QMessageBox>([&service](QMessageBox*) { service.CancelOpen(); });
    EXPECT_EQ(service.Choose(choice).button, 2);
}

}  // namespace
}  // namespace DuiLib
