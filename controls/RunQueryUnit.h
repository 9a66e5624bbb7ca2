#pragma once
// A list read again under the progress window, then how many rows were found.
class QString;
class TKXQuery;

// Closes query, gives it sql and opens it while "正在读取数据，请稍候....." shows; then
// "共找到 n 个符合条件的纪录", or "没有找到符合条件的纪录". False when the query cannot open.
bool RunQueryWithCount(TKXQuery *query, const QString &sql);
