#pragma once
// The order in which the program comes up.
class QApplication;
class TMainForm;

inline constexpr const char *kApplicationTitle = "KXzuze管理系统";

// Fonts, translations and the date conventions every window uses.
void PrepareApplication(QApplication &app);
// True when no administrator exists yet, so first-run setup must run.
bool NeedsFirstRunSetup();
enum class TStartResult { LoggedOn, Cancelled, Failed };
// From the data module to an accepted logon or first-run setup. Failed: the reason was shown
// (also when the database file turned out to be damaged) and the program ends.
TStartResult StartSession(TMainForm &main);
// Runs the whole start-up and then the main loop; returns the exit code.
int RunApplication(QApplication &app);
