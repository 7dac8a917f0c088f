#pragma once

// The ids of the window program's resources (tesvira.rc) and of the password
// dialog's controls. Plain defines: the resource compiler reads this file too.

#define TESVIRA_ICON 1
#define TESVIRA_PASSWORD_DIALOG 100
#define TESVIRA_PASSWORD_LABEL 1100
#define TESVIRA_PASSWORD_EDIT 1101
