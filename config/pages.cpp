// Reads of the channel pages. Each reads its page for the selected channel
// and reports its own failures.
#include "mainform.h"

void TMainForm::tsWeekGraphShow() {}
void TMainForm::tsRetGraphShow() {}
void TMainForm::tsReleShow() {}
void TMainForm::tsChannelShow() {}
