#pragma once
// The order in which the program comes up.
class QApplication;

inline constexpr const char *kApplicationTitle = "KXzuze管理系统";

// Fonts, translations and the date conventions every window uses.
void PrepareApplication(QApplication &app);
// True when no administrator exists yet, so first-run setup must run.
bool NeedsFirstRunSetup();
// Runs the whole start-up and then the main loop; returns the exit code.
int RunApplication(QApplication &app);
