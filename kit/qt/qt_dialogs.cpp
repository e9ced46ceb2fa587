/*
 * QtDialogService implements the kit's dialogs with QMessageBox and QFileDialog, parented to the
 * owner window's widget when it still exists. Windows-style flags are mapped to Qt icons and
 * standard buttons, and Qt's answers are mapped back to IDOK, IDYES and the rest. File dialog
 * titles and filter labels pass through platform::Tr. RejectOpenDialogs cancels every visible
 * dialog so their nested loops return, and InstallChineseTexts loads Qt's own translation once.
 */
#include "kit/qt/qt_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "kit/qt/qt_window.h"
#include "kit/window.h"
#include "platform/i18n.h"

namespace DuiLib {

namespace {

// A null or destroyed owner gives a dialog with no parent. A live owner's native window is taken
// to be a QtNativeWindow.
QWidget* OwnerWidget(HWND owner) {
    if (!IsWindow(owner)) return nullptr;
    return static_cast<QtNativeWindow*>(owner->Native())->widget();
}

// One of the program's texts in the current language, for Qt.
QString Shown(const std::string& text) { return QString::fromStdString(platform::Tr(text)); }

// Each filter becomes "label (patterns)". A label that already contains '(' is cut just before it,
// and semicolons in the pattern become spaces because Qt separates patterns with spaces. For
// example, "Text" with "*.txt;*.log" gives "Text (*.txt *.log)", and filters are joined with ";;".
QString Filters(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        QString label = Shown(f.label);
        QString pattern = QString::fromStdString(f.pattern).replace(';', ' ');
        parts << (label.contains('(') ? label.left(label.indexOf('(')) : label) + " (" + pattern +
                     ")";
    }
    return parts.join(";;");
}

// A proposed name containing '*' is treated as a pattern and dropped. Otherwise the name is
// appended to the directory: "/home/u" with "a.txt" gives "/home/u/a.txt", and an empty directory
// gives the name alone.
QString StartPath(const FileDialogRequest& r) {
    QString dir = QString::fromStdString(r.initialDir);
    QString name = QString::fromStdString(r.proposedName);
    if (name.contains('*')) name.clear();
    if (dir.isEmpty()) return name;
    return name.isEmpty() ? dir : dir + "/" + name;
}

// The message boxes' own buttons speak the windows' language, whether or not
// Qt's translations are installed.
struct ButtonText {
    QMessageBox::StandardButton button;
    const char* text;
};
// The labels pass through platform::Tr when used, so the shown text follows the current language.
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, "确定"},  {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"},
    {QMessageBox::No, "否"},    {QMessageBox::Retry, "重试"},
};

}  // namespace

void RejectOpenDialogs() {
    // Innermost first: a box opened over another goes before it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Only visible QDialogs are rejected, which makes each exec return as cancelled; other
        // top-level windows are left alone.
        if (auto* dialog = qobject_cast<QDialog*>(*it); dialog && dialog->isVisible()) dialog->reject();
    }
}

bool InstallChineseTexts() {
    static bool installed = false;
    // Returns the cached success. Without an application, or when loading failed, nothing is
    // cached, so a later call tries again.
    if (installed || !QCoreApplication::instance()) return installed;
    if (platform::CurrentLanguage() != platform::Language::kChinese) return false;
    // Parented to the application so it lives as long as the application does; it is deleted when
    // loading fails.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installed = QCoreApplication::installTranslator(translator);
    return installed;
}

int QtDialogService::MessageBox(HWND owner, const std::string& text, const std::string& title,
                                UINT flags) {
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(QString::fromStdString(title));
    // Windows line breaks become single newlines.
    box.setText(QString::fromStdString(text).replace("\r\n", "\n"));
    // Flags that match none of these icons leave the box without an icon.
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // An unrecognised type falls back to a single OK button.
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            // Escape and closing the box answer Cancel.
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MB_RETRYCANCEL:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    // box.button returns null for buttons the box doesn't have, so only the buttons present are
    // renamed.
    for (const ButtonText& b : kButtonTexts) {
        if (QAbstractButton* button = box.button(b.button))
            button->setText(QString::fromUtf8(platform::Tr(b.text)));
    }
    if ((flags & MB_DEFMASK) == MB_DEFBUTTON2) {
        // The second button of the set: No after Yes, Cancel after OK or Retry.
        UINT type = flags & MB_TYPEMASK;
        QMessageBox::StandardButton second =
            (type == MB_YESNO || type == MB_YESNOCANCEL) ? QMessageBox::No : QMessageBox::Cancel;
        // A default is set only if that button exists. For example, MB_OK with MB_DEFBUTTON2 names
        // Cancel, which is absent, so the default stays as it was.
        if (box.button(second)) box.setDefaultButton(second);
    }
    // Application modality blocks all of the program's windows, not just the owner.
    if (flags & MB_SYSTEMMODAL) box.setWindowModality(Qt::ApplicationModal);
    // Anything not listed here, including Cancel and closing the box, answers IDCANCEL.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Retry:
            return IDRETRY;
        default:
            return IDCANCEL;
    }
}

ChoiceAnswer QtDialogService::Choose(const ChoiceRequest& r) {
    QMessageBox box(OwnerWidget(r.owner));
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text).replace("\r\n", "\n"));
    box.setIcon(QMessageBox::Question);
    std::vector<QPushButton*> buttons;
    for (size_t i = 0; i < r.buttons.size(); ++i) {
        // The escape button gets RejectRole, so Escape and closing the box choose it; every other
        // button gets ActionRole.
        const bool escape = static_cast<int>(i) == r.escapeButton;
        buttons.push_back(box.addButton(QString::fromStdString(r.buttons[i]),
                                        escape ? QMessageBox::RejectRole : QMessageBox::ActionRole));
        if (escape) box.setEscapeButton(buttons.back());
    }
    // An out-of-range default index is ignored.
    if (r.defaultButton >= 0 && r.defaultButton < static_cast<int>(buttons.size()))
        box.setDefaultButton(buttons[static_cast<size_t>(r.defaultButton)]);
    QCheckBox* check = nullptr;
    if (!r.checkLabel.empty()) {
        // The box takes ownership of the check box. It is read after exec, while the box is still
        // alive.
        check = new QCheckBox(QString::fromStdString(r.checkLabel));
        box.setCheckBox(check);
    }
    box.exec();
    ChoiceAnswer answer;
    // If the box closed without any listed button being clicked, the answer is escapeButton as
    // given.
    answer.button = r.escapeButton;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) answer.button = static_cast<int>(i);
    }
    answer.checked = check && check->isChecked();
    return answer;
}

std::vector<std::string> QtDialogService::OpenFiles(const FileDialogRequest& r) {
    QWidget* owner = OwnerWidget(r.owner);
    QString title = Shown(r.title);
    std::vector<std::string> out;
    // With several files allowed, every chosen path is returned. In the single case, cancelling
    // gives an empty string, so the vector stays empty.
    if (r.multiple) {
        for (const QString& s :
             QFileDialog::getOpenFileNames(owner, title, StartPath(r), Filters(r.filters)))
            out.push_back(s.toStdString());
    } else {
        QString s = QFileDialog::getOpenFileName(owner, title, StartPath(r), Filters(r.filters));
        if (!s.isEmpty()) out.push_back(s.toStdString());
    }
    return out;
}

// An empty string means the user cancelled.
std::string QtDialogService::SaveFile(const FileDialogRequest& r) {
    // The windows ask their own question about an existing file (or replace
    // it on purpose): the dialog must not ask a second one.
    return QFileDialog::getSaveFileName(OwnerWidget(r.owner), Shown(r.title),
                                        StartPath(r), Filters(r.filters), nullptr,
                                        QFileDialog::DontConfirmOverwrite)
        .toStdString();
}

// Starts in initialDir and returns an empty string on cancel.
std::string QtDialogService::BrowseFolder(const FileDialogRequest& r) {
    return QFileDialog::getExistingDirectory(OwnerWidget(r.owner), Shown(r.title),
                                             QString::fromStdString(r.initialDir))
        .toStdString();
}

}  // namespace DuiLib
