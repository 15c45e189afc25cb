// The invitation to the web network at the first start.
#include "mainwindow/dialogs/gototemvodlg.h"

#include "tests/testutil/widgetapp.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class Invitation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

} // namespace

TEST_F(Invitation, InvitationButtonsRecordTheCheckBox)
{
    struct Case {
        const char* button;
        bool ticked;
        bool answer;
    } cases[] = {{"pbNo", true, true}, {"pbNo", false, false}};
    for (const Case& c : cases) {
        GotoTEMVODlg dialog(false, nullptr);
        dialog.show();
        dialog.findChild<QCheckBox*>("checkBox")->setChecked(c.ticked);
        dialog.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(dialog.dontShowAgain, c.answer) << c.button << c.ticked;
        EXPECT_FALSE(dialog.isVisible());
    }
    // Closed without a button: the constructor's value stays, even with the box ticked.
    GotoTEMVODlg closed(false, nullptr);
    closed.show();
    closed.findChild<QCheckBox*>("checkBox")->setChecked(true);
    closed.reject();
    EXPECT_FALSE(closed.dontShowAgain);
    GotoTEMVODlg preset(true, nullptr);
    EXPECT_TRUE(preset.findChild<QCheckBox*>("checkBox")->isChecked());
}
