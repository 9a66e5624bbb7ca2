/*
 * Makes a single line the form's condition: OK builds the piece from the shared choosers and
 * accepts only when the piece is not refused.
 */
#include "search/KXFindSimpleFormUnit.h"

TKXFindSimpleForm::TKXFindSimpleForm(QWidget *parent) : TKXFindBaseForm(parent)
{
    setObjectName(QStringLiteral("KXFindSimpleForm"));
}

void TKXFindSimpleForm::SureButtonClick()
{
    SearchCondition::TFindEntry entry;
    SearchCondition::TFindPiece piece;
    if (!BuildCurrentPiece(&entry, &piece))
        return;
    m_condition = piece.Sql;
    accept();
}
