#pragma once
// Files shipped inside the program (help page, report template sources, pictures).

// Makes the shipped files readable under ":/"; safe to call more than once.
void InitKXResources();
