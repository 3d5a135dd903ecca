#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Store;

// True when the UTF-8 text ends with a whole statement in the engine's own
// reading (Store::isCompleteStatement).
using StatementEnds = std::function<bool(const QByteArray& utf8)>;

// The statements of an SQL text, split where the store's engine itself ends a statement: a
// semicolon inside a string literal, a quoted name, a comment or a trigger's
// body does not end one. Each statement keeps its closing semicolon; the last
// may lack it and is a statement all the same. White space around each is
// removed, and pieces that hold nothing but semicolons, white space and
// comments are left out, so the list's size is the number of commands to run.
QList<QString> SplitSqlStatements(const QString& text, const StatementEnds& ends);
QList<QString> SplitSqlStatements(const Store& store, const QString& text);

// True when the text holds nothing but white space, semicolons and comments.
bool IsEmptySqlText(const QString& text);

// The free SQL window's rule for what is opened as a query: the text, trimmed
// and in upper case, begins with SELECT.
bool IsSelectText(const QString& text);
