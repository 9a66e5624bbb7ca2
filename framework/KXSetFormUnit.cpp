/*
 * Passes the window given at construction, which is also its QObject parent, to the shared
 * input-method routine.
 */
#include "framework/KXSetFormUnit.h"

#include "controls/InputMethodUnit.h"

#include <QWidget>

TKXSetForm::TKXSetForm(QWidget *form) : QObject(form), m_form(form) {}

void TKXSetForm::ApplyInputMethod(const QString &imeName) { ::ApplyInputMethod(m_form, imeName); }
