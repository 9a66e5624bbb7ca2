#pragma once
// The session colours on a plain input: EditColor normally, FocusColor while focused.
class QWidget;

void ApplySessionColours(QWidget *input);
