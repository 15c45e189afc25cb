// Qt's own texts in Arabic: once the programs' start has installed Qt's
// catalogue, the standard buttons of a message box and the labels of Qt's
// file dialog read Arabic, as the rest of the windows do.
#include "core/qttranslations.h"

#include "tests/testutil/widgetapp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Letters of the Latin script, whatever the accelerator marks and punctuation.
bool hasLatinLetters(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// The range runs from hamza to yeh, so Arabic digits and vowel marks alone do not count. One
// letter is enough.
bool hasArabicLetters(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0621}-\\x{064A}]")));
}

// A new box is built on each call because buttons take their text when they are created, so a box
// made before the catalogue was installed would prove nothing.
QStringList standardButtonTexts()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Save
                        | QMessageBox::Close);
    QStringList out;
    // The result follows this list and not the order on screen, so index 0 is OK and index 1 is
    // Cancel.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No,
                                          QMessageBox::Save, QMessageBox::Close})
        out << box.button(b)->text();
    return out;
}

} // namespace

TEST(QtTranslations, StandardButtonsAndFileDialogReadArabic)
{
    // Qt widgets cannot be created before an application object exists.
    testutil::ensureWidgetApp();
    const QString catalogue = QDir(qtTranslationsFolder()).filePath(QStringLiteral("qtbase_ar.qm"));
    if (!QFile::exists(catalogue))
        GTEST_SKIP() << "Qt's Arabic catalogue " << catalogue.toStdString()
                     << " is not installed (Debian package qttranslations5-l10n)";

    // Qt alone speaks English.
    for (const QString& text : standardButtonTexts())
        ASSERT_TRUE(hasLatinLetters(text)) << text.toStdString();

    // The English check has to come first, since nothing in this test removes the catalogue again.
    ASSERT_TRUE(installQtTranslations());
    const QStringList after = standardButtonTexts();
    for (const QString& text : after) {
        EXPECT_TRUE(hasArabicLetters(text)) << text.toStdString();
        // Both checks are needed, as a half-translated text would pass the first one alone.
        EXPECT_FALSE(hasLatinLetters(text)) << text.toStdString();
    }
    EXPECT_EQ(after.value(0), QStringLiteral("حسنًا"));
    EXPECT_EQ(after.value(1), QStringLiteral("ألغِ"));

    // Qt's own file dialog (not the desktop's), as the print-to-PDF choice shows it.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QFileDialog dialog(nullptr, QStringLiteral("حفظ"), QDir::tempPath());
    // The labels and the button box looked up below belong to Qt's own dialog. A native dialog
    // would not show them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    // These are the object names Qt gives the parts inside its dialog. The assertion in the loop
    // stops the test before a null label is used.
    for (const char* name : {"fileNameLabel", "fileTypeLabel", "lookInLabel"}) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        texts << label->text();
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* b : buttons->buttons())
        texts << b->text();
    for (const QString& text : texts) {
        EXPECT_TRUE(hasArabicLetters(text)) << text.toStdString();
        EXPECT_FALSE(hasLatinLetters(text)) << text.toStdString();
    }
    // The first text is the file name label. Its ampersand marks the keyboard accelerator and is
    // part of the translation.
    EXPECT_EQ(texts.value(0), QStringLiteral("ا&سم الملفّ:"));

    dialog.resize(640, 400);
    dialog.show();
    // Besides leaving a picture to look at, this fails when the image cannot be written.
    EXPECT_TRUE(dialog.grab().save(testutil::screenPath(QStringLiteral("qt-file-dialog-arabic.png"))));
    dialog.close();
    QMessageBox box(QMessageBox::Question, QStringLiteral("حفظ التغييرات"), QStringLiteral("هل تريد حفظ التغييرات؟"),
                    QMessageBox::Save | QMessageBox::Close | QMessageBox::Cancel);
    box.show();
    EXPECT_TRUE(box.grab().save(testutil::screenPath(QStringLiteral("qt-message-box-standard-buttons-arabic.png"))));
    box.close();
    // The layout direction applies to the whole application, so it is set back for later tests.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
