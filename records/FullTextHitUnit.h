#pragma once
// What a double-click on a full-text hit opens: an archive in the read-only archive view, an
// item in the items window of its archive, to look at (no adding, printing or settings); a hit
// in an attached file, as chosen, the file itself or the files of its archive or item with that
// file selected.
#include "search/FullTextSearchLogic.h"

class TKXBaseForm;

void OpenFullTextHit(TKXBaseForm *owner, const FullTextSearch::THit &hit);
